#pragma once

#include <cstddef>
#include <vector>

namespace sfx {

inline constexpr int kSampleRate = 44100;

inline std::size_t ToFrames(double seconds) {
    return seconds <= 0 ? 0 : static_cast<std::size_t>(seconds * kSampleRate + 0.5);
}

inline double ToSeconds(std::size_t frames) {
    return static_cast<double>(frames) / kSampleRate;
}

// One rendered sound: one buffer per channel, all of the same length.
struct Clip {
    std::vector<std::vector<float>> channels;

    std::size_t Frames() const { return channels.empty() ? 0 : channels.front().size(); }
    double Seconds() const { return static_cast<double>(Frames()) / kSampleRate; }
};

double PeakOf(const Clip& clip);
// The highest RMS over any window of `seconds`, all channels pooled.
double LoudestRms(const Clip& clip, double seconds);

// Scales the clip so its peak sits at `peakDb` dBFS, or lower where that would make its loudest
// stretch louder than `loudestDb` (a steady beep peaks no higher than a ding but sounds far
// louder). A silent clip stays silent.
void Level(Clip& clip, double peakDb, double loudestDb);

} // namespace sfx
