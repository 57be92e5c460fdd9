#pragma once

#include <string_view>

namespace eng {
class SceneObject;
}

// The play field's own templates: the obstacle (inner ring group, outer ring group, item)
// and the path dot, drawn from the shipped art.
namespace PlayFieldTemplates {
inline constexpr std::string_view Obstacle = "Play/Obstacle";
inline constexpr std::string_view PathDot = "Play/PathDot";
} // namespace PlayFieldTemplates

void RegisterPlayFieldTemplates();

// An object's width in its own units: its rectangle's, else its picture's drawn size.
float DrawnWidth(const eng::SceneObject& object);
