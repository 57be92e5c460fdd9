/*
 * Measures a clip's peak and short-term loudness, and scales it in place by one gain for all
 * channels, which keeps their balance.
 */
#include "tools/sfx/Clip.h"

#include <algorithm>
#include <cmath>

namespace sfx {

double PeakOf(const Clip& clip) {
    double peak = 0;
    for (const auto& channel : clip.channels)
        for (float s : channel)
            peak = std::max(peak, static_cast<double>(std::fabs(s)));
    return peak;
}

double LoudestRms(const Clip& clip, double seconds) {
    if (clip.Frames() == 0) return 0;
    const std::size_t window = std::clamp<std::size_t>(ToFrames(seconds), 1, clip.Frames());
    auto energy = [&](std::size_t frame) {
        double e = 0;
        for (const auto& channel : clip.channels)
            e += static_cast<double>(channel[frame]) * channel[frame];
        return e;
    };
    double sum = 0, loudest = 0;
    for (std::size_t i = 0; i < clip.Frames(); ++i) {
        sum += energy(i);
        // A running sum: with a window of 3, frame 3 drops frame 0, and the first full window ends
        // at frame 2.
        if (i >= window) sum -= energy(i - window);
        if (i + 1 >= window) loudest = std::max(loudest, sum);
    }
    return std::sqrt(std::max(0.0, loudest) / static_cast<double>(window * clip.channels.size()));
}

void Level(Clip& clip, double peakDb, double loudestDb) {
    const double peak = PeakOf(clip);
    // Silence would make both divisions below divide by zero.
    if (peak <= 0) return;
    // The smaller gain keeps both limits. Peak and RMS of 0.5 at -3 and -10 dB give min(1.416,
    // 0.632) = 0.632.
    const double gain = std::min(std::pow(10.0, peakDb / 20.0) / peak,
                                 std::pow(10.0, loudestDb / 20.0) / LoudestRms(clip, 0.05));
    for (auto& channel : clip.channels)
        for (float& s : channel)
            s = static_cast<float>(s * gain);
}

} // namespace sfx
