#pragma once

// Registers the particle effects under "Effect/EFFECT/Test/": "Dash_01" (arrival burst),
// "Debuff_01" (bounce-back puff), "startail" (the star flying to the fever gauge),
// "Fever_02" (a ring broken in a fever) and "best_fire" (the medal's sparkle). None loops,
// so each ends by itself and a pooled one goes back to its pool.
void RegisterEffectTemplates();
