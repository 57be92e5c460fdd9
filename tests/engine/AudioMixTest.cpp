#include "engine/audio/MixLevels.h"

#include <gtest/gtest.h>
#include <vector>

using eng::MixLevels;
using eng::VoiceLevel;

namespace {
constexpr int kFullVolume = 128; // the mixer's steps
constexpr int kFullScale = 32767;
constexpr float kEffect = 0.71f; // the loudest sample of an effect
constexpr float kMusic = 0.35f;

// The worst moment of a mix: every voice at its peak at once, added as the mixer does
// (each sample scaled by its level in steps, the sum clamped only at the end).
int LoudestSum(const std::vector<VoiceLevel>& voices) {
    std::vector<int> levels;
    MixLevels(voices, kFullVolume, levels);
    int sum = 0;
    for (std::size_t i = 0; i < voices.size(); ++i)
        sum += static_cast<int>(voices[i].peak * kFullScale) * levels[i] / kFullVolume;
    return sum;
}

std::vector<VoiceLevel> Mix(int effects, float volume = 1, bool music = true) {
    std::vector<VoiceLevel> voices(static_cast<std::size_t>(effects), VoiceLevel{volume, kEffect});
    if (music) voices.push_back({volume, kMusic});
    return voices;
}
} // namespace

// A crowded mix is turned down to fit, not far below: the mixer's coarse steps lose at most
// one per voice.
TEST(AudioMix, NoNumberOfVoicesAddsUpPastFullScale) {
    for (int effects : {0, 1, 2, 3, 5, 16, 64, 500}) {
        for (float volume : {1.0f, 0.8f, 0.3f}) {
            const int loudest = LoudestSum(Mix(effects, volume));
            EXPECT_LE(loudest, kFullScale) << effects << " effects at " << volume;
            const bool crowded = (kEffect * effects + kMusic) * volume > 1;
            if (crowded && effects <= 64) {
                EXPECT_GT(loudest, kFullScale / 2) << effects << " effects at " << volume;
            }
        }
    }
}

// Levelling only takes what the sum would clip: a mix that fits keeps its volumes, and one
// that does not keeps its balance. The cases share one buffer, as a device keeps its own: each
// mix replaces the one before whole (a smaller one after a larger one too), in the room it had.
TEST(AudioMix, OnlyAMixThatWouldClipIsTurnedDownAndEvenly) {
    struct Case {
        const char* name;
        std::vector<VoiceLevel> voices;
        std::vector<int> levels;
    };
    const Case cases[] = {
        {"the music alone", Mix(0), {128}},
        {"one effect alone", Mix(1, 1, false), {128}},
        {"a quiet effect and the music", Mix(1, 0.5f), {64, 64}},
        {"an effect over the music", Mix(1), {120, 120}},
        {"two effects over the music", Mix(2), {72, 72, 72}},
        {"a muted voice among loud ones", {{0, kEffect}, {1, kEffect}, {1, kEffect}}, {0, 90, 90}},
        {"the music alone again", Mix(0), {128}},
        {"nothing playing", {}, {}},
    };
    std::vector<int> levels;
    levels.reserve(3);
    const int* room = levels.data();
    for (const Case& c : cases) {
        MixLevels(c.voices, kFullVolume, levels);
        EXPECT_EQ(levels, c.levels) << c.name;
    }
    EXPECT_EQ(levels.data(), room) << "the buffer was made anew";
}

TEST(AudioMix, VolumesAndPeaksOutOfRangeAreClamped) {
    struct Case {
        VoiceLevel voice;
        int level;
    };
    for (const Case& c : {Case{{-1, kEffect}, 0}, Case{{7, kMusic}, 128}, Case{{1, -0.5f}, 128},
                          Case{{1, 3}, 128}}) {
        const std::vector<VoiceLevel> voices{c.voice};
        std::vector<int> levels;
        MixLevels(voices, kFullVolume, levels);
        EXPECT_EQ(levels, std::vector<int>{c.level}) << c.voice.volume << ", " << c.voice.peak;
    }
}
