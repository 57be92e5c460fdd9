#pragma once

#include "tools/sfx/Dsp.h"

#include <vector>

// Instruments render one note into a buffer of its own (about unit level), which the caller
// mixes where it belongs; effects and music share them so they sound of one piece.
namespace sfx {

using Voice = std::vector<double>;

// Adds `voice` × `gain` into `out` from `startSeconds` on, growing `out` when needed.
void Mix(std::vector<float>& out, double startSeconds, const Voice& voice, double gain);

Voice Bell(double hz, double decay);
Voice Pluck(double hz, double decay);
Voice Pad(double hz, double held);
Voice Bass(double hz, double held);
Voice Lead(double hz, double held, Oscillator::Wave wave, double brightness);
Voice Brass(double hz, double held);
Voice Bubble(double hz, double seconds);
Voice Kick();
Voice Snare(Rng& rng);
Voice Clap(Rng& rng);
Voice Hat(Rng& rng, bool open);

} // namespace sfx
