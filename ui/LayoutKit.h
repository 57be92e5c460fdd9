#pragma once

#include "engine/core/Math.h"

#include <functional>
#include <string>
#include <string_view>

namespace eng {
class Button;
class Image;
class SceneObject;
class Text;
} // namespace eng

// Small builders the dialog templates share: rectangles, pictures, labels and buttons in the
// art's colours.
namespace layout {

constexpr eng::Color kNavy = {0.04f, 0.14f, 0.28f, 1};    // #0a2348, the outline colour
constexpr eng::Color kYellow = {1.0f, 0.76f, 0.1f, 1};    // #ffc21a
constexpr eng::Color kPaleBlue = {0.86f, 0.94f, 1.0f, 1}; // text on the deep-blue panels
constexpr eng::Color kDim = {0, 0, 0, 0.6f};

// A rectangle centred `at` from its parent's centre. Placed through its transform, so code
// that moves the transform later moves the rectangle too.
eng::SceneObject* Box(eng::SceneObject& parent, const std::string& name, eng::Vector2 size,
                      eng::Vector2 at);
// A picture that catches no taps.
eng::Image* Picture(eng::SceneObject& object, std::string_view path);
eng::Text* Label(eng::SceneObject& object, float fontSize, eng::Color color, bool bold = true);
// The text of a string-table key, reloaded when the language changes.
void SetKey(eng::SceneObject& object, std::string key);

// A picture that is a button.
eng::Button* PictureButton(eng::SceneObject& parent, const std::string& name,
                           std::string_view picture, eng::Vector2 size, eng::Vector2 at);
// A picture button with a string-table label inside the picture's label area.
eng::Button* LabelledButton(eng::SceneObject& parent, const std::string& name,
                            std::string_view picture, std::string_view key, eng::Color labelColor,
                            eng::Vector2 size, eng::Vector2 at);
// Runs `handler` on each click while the button lives.
void OnClick(eng::Button& button, std::function<void()> handler);
// A layer over the whole parent that swallows every tap, so nothing below is pressed.
eng::SceneObject* Blocker(eng::SceneObject& parent, const std::string& name, eng::Color color);

} // namespace layout
