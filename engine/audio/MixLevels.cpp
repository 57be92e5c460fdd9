/*
 * Works in two passes: the first sums the peaks to find one shared gain, the second applies it to
 * each volume.
 */
#include "engine/audio/MixLevels.h"

#include "engine/core/Math.h"

#include <algorithm>
#include <cmath>

namespace eng {

void MixLevels(std::span<const VoiceLevel> voices, int fullVolume, std::vector<int>& levels) {
    double loudest = 0; // the sum of the voices' peaks at their own volumes
    for (const VoiceLevel& v : voices)
        loudest += static_cast<double>(math::Clamp01(v.volume)) * math::Clamp01(v.peak);
    // Never above 1, so quiet mixes are not boosted.
    const double gain = loudest > 1 ? 1 / loudest : 1;
    levels.clear();
    levels.reserve(voices.size());
    for (const VoiceLevel& v : voices) {
        const double level = math::Clamp01(v.volume) * gain * fullVolume;
        // Volumes 1 and 0.5 at peak 1, with fullVolume 128, give 85 and 42.
        levels.push_back(std::clamp(static_cast<int>(std::floor(level)), 0, fullVolume));
    }
}

} // namespace eng
