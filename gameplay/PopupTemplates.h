#pragma once

#include "engine/core/Math.h"

#include <string_view>

// The run's self-animating screen objects, for the HUD and the cheer-up notice: the combo
// pop-up (a bold number that starts opaque white) and the three family sharks.
namespace PopupTemplates {
inline constexpr std::string_view ComboPopup = "Ingame/ComboPopup";
// The pop-up's rectangle: its number shrinks to fit it.
inline constexpr eng::Vector2 ComboPopupSize = {200, 120};
// "Ingame/FamilyShark_mum", "_dad", "_grandma": one per cheering family member.
inline constexpr std::string_view FamilySharkPrefix = "Ingame/FamilyShark_";
} // namespace PopupTemplates

void RegisterPopupTemplates();
