#pragma once

#include <string_view>

// The run's self-animating screen objects, for the HUD and the cheer-up notice: the combo
// pop-up (a bold number that starts opaque white) and the three family sharks.
namespace PopupTemplates {
inline constexpr std::string_view ComboPopup = "Ingame/ComboPopup";
// "Ingame/FamilyShark_mum", "_dad", "_grandma": one per cheering family member.
inline constexpr std::string_view FamilySharkPrefix = "Ingame/FamilyShark_";
} // namespace PopupTemplates

void RegisterPopupTemplates();
