#pragma once

#include <string_view>

// Registers the particle effects under "Effect/EFFECT/Test/": "Dash_01" (arrival burst),
// "Debuff_01" (bounce-back puff), "startail" (the star flying to the fever gauge),
// "Fever_02" (a ring broken in a fever) and "best_fire" (the medal's sparkle). None of those
// loops, so each ends by itself and a pooled one goes back to its pool. "FeverAura" loops: it
// lasts as long as the object it was made under (the fever overlay).
void RegisterEffectTemplates();

namespace EffectTemplates {
inline constexpr std::string_view FeverAura = "Effect/EFFECT/Test/FeverAura";
} // namespace EffectTemplates
