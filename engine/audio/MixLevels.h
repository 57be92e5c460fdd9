#pragma once

#include <span>
#include <vector>

namespace eng {

// A mixer adds its voices and clamps the sum at full scale, so a few loud effects over the
// music clip. The voices are levelled together: scaled alike just enough that their peaks,
// all at once, still add up to no more than full scale, whatever their number.
struct VoiceLevel {
    float volume; // as the player asked, 0 to 1 (clamped)
    float peak;   // the clip's largest sample, as a share of full scale
};

// Each voice's level in the mixer's steps (0 to `fullVolume`), in the order given, into
// `levels`, which then holds one per voice and nothing else. Its room is kept: a device that
// keeps the vector allocates nothing once it has levelled as many voices. Rounded down, so the
// levelled sum never creeps over full scale; with more loud voices than the mixer has steps,
// some fall silent rather than clip.
void MixLevels(std::span<const VoiceLevel> voices, int fullVolume, std::vector<int>& levels);

} // namespace eng
