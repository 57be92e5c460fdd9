/*
 * Checks the sound generator from three sides: the WAVE encoding byte by byte, the files written
 * to a temporary folder, and the rendered audio measured for loudness, onset, pitch and loop
 * seams. Audio tests take their clips from a per-process cache filled by Rendered, then reduce
 * them to single numbers with Db, Rms, BrightnessHz and Envelope. The write test compares files
 * rendered anew with the encoded cached clips, so it needs rendering to be repeatable. Limits are
 * relative where possible, so a retuned sound can pass as long as its character holds.
 */
#include "support/TempDir.h"
#include "tools/sfx/Catalogue.h"
#include "tools/sfx/Dsp.h"
#include "tools/sfx/Wav.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <set>
#include <string>

using sfx::Clip;
using sfx::Entry;

namespace {
// The floor of 1e-12 turns silence into -240 dB instead of minus infinity, so comparisons and
// differences stay finite. A gain of 0.5 gives about -6 dB.
double Db(double gain) {
    return 20.0 * std::log10(std::max(gain, 1e-12));
}

// Rendering is the slow part, so each process renders each kind once.
const std::map<std::string, Clip>& Rendered(Entry::Kind kind) {
    // Map nodes do not move when another kind is added, so a reference handed out earlier stays
    // valid until the process ends.
    static std::map<Entry::Kind, std::map<std::string, Clip>> cache;
    auto [it, fresh] = cache.try_emplace(kind);
    // try_emplace reports whether the kind was new; a second call finds the filled map and skips
    // rendering.
    if (fresh)
        for (const Entry& e : sfx::Catalogue())
            if (e.kind == kind) it->second.emplace(e.name, sfx::Render(e));
    return it->second;
}

// Needs from + count to stay within the samples and count to be above zero, as neither is checked.
// The sum is kept in double so that many small squares are not lost to float rounding.
double Rms(const std::vector<float>& s, std::size_t from, std::size_t count) {
    double sum = 0;
    for (std::size_t i = from; i < from + count; ++i)
        sum += static_cast<double>(s[i]) * s[i];
    return std::sqrt(sum / static_cast<double>(count));
}

// The clip's RMS frequency, from how fast its samples move compared to how large they are.
double BrightnessHz(const std::vector<float>& s) {
    // For a sine of frequency f, the RMS of the sample-to-sample difference is 2 sin(pi f / rate)
    // times the RMS of the sine itself. Solving for f gives the formula in the return. A ratio of
    // 1 at 44100 Hz, for example, gives asin(0.5) = pi/6 and so 7350 Hz.
    double energy = 0, motion = 0;
    for (std::size_t i = 1; i < s.size(); ++i) {
        energy += static_cast<double>(s[i]) * s[i];
        motion += static_cast<double>(s[i] - s[i - 1]) * (s[i] - s[i - 1]);
    }
    // The ratio can reach 2 at half the sample rate; the cap keeps rounding from pushing asin out
    // of its domain.
    return sfx::kSampleRate / sfx::kPi * std::asin(std::min(1.0, std::sqrt(motion / energy) / 2));
}

// RMS in 10 ms frames, scaled to unit length, so shapes compare whatever the level.
std::vector<double> Envelope(const std::vector<float>& s, std::size_t frames) {
    // Frames beyond the end of a short clip stay 0 and a last partial frame is dropped, so vectors
    // of clips with different lengths have the same size and can be multiplied element by element.
    const std::size_t hop = sfx::ToFrames(0.01);
    std::vector<double> env(frames, 0.0);
    double norm = 0;
    for (std::size_t f = 0; f < frames && (f + 1) * hop <= s.size(); ++f) {
        env[f] = Rms(s, f * hop, hop);
        norm += env[f] * env[f];
    }
    // With unit length, the dot product of two envelopes is their cosine similarity: 1 for the
    // same shape, 0 for sounds that never overlap in time.
    for (double& v : env)
        v /= std::sqrt(norm);
    return env;
}

// Starts at the highest byte and shifts down to the lowest. The bytes 44 AC 00 00 (hex) build up
// to 0xAC44, which is 44100.
std::uint32_t Le(const std::vector<std::uint8_t>& b, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | b[at + static_cast<std::size_t>(i)];
    return v;
}

std::string Tag(const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::string(b.begin() + static_cast<std::ptrdiff_t>(at),
                       b.begin() + static_cast<std::ptrdiff_t>(at + 4));
}

// A file that cannot be opened reads as an empty vector, so it shows up in the callers as a size
// or content mismatch.
std::vector<std::uint8_t> ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
} // namespace

TEST(SfxCatalogue, NamesEverySoundTheGameLoads) {
    const std::set<std::string> expected = {
        "effect_dingling", "effect_whale",     "effect_spike",         "effect_warning",
        "effect_gameover", "effect_getfamily", "effect_circle_broken", "effect_getfever",
        "effect_1Combo",   "effect_2Combo",    "effect_3Combo",        "effect_4Combo",
        "effect_5Combo",   "effect_getmedal",  "effect_button",        "bgm_lobby3",
        "bgm_lobby4",      "bgm_crazy",        "bgm_gameover",         "bgm_fever"};
    std::set<std::string> names;
    for (const Entry& e : sfx::Catalogue()) {
        // A set would hide a duplicate name, so the insertion result is checked before the whole
        // set is compared.
        EXPECT_TRUE(names.emplace(e.name).second) << "twice: " << e.name;
        EXPECT_EQ(e.kind == Entry::Kind::Music, e.name.starts_with("bgm_")) << e.name;
    }
    EXPECT_EQ(names, expected);
}

TEST(SfxWav, HeaderAndSamplesAreLittleEndianPcm) {
    // Two channels of three frames: 12 data bytes after the 44-byte header, 56 in all, which makes
    // the RIFF size field 48.
    const Clip clip{{{0.0f, 1.0f, -1.0f}, {0.5f, 2.0f, -2.0f}}};
    const auto b = sfx::EncodeWav(clip);
    ASSERT_EQ(b.size(), 44u + 3 * 2 * 2);
    EXPECT_EQ(Tag(b, 0), "RIFF");
    EXPECT_EQ(Le(b, 4, 4), b.size() - 8);
    EXPECT_EQ(Tag(b, 8), "WAVE");
    EXPECT_EQ(Tag(b, 12), "fmt ");
    EXPECT_EQ(Le(b, 16, 4), 16u);
    EXPECT_EQ(Le(b, 20, 2), 1u) << "integer PCM";
    EXPECT_EQ(Le(b, 22, 2), 2u) << "channels";
    EXPECT_EQ(Le(b, 24, 4), 44100u);
    EXPECT_EQ(Le(b, 28, 4), 44100u * 4) << "byte rate";
    EXPECT_EQ(Le(b, 32, 2), 4u) << "block align";
    EXPECT_EQ(Le(b, 34, 2), 16u);
    EXPECT_EQ(Tag(b, 36), "data");
    EXPECT_EQ(Le(b, 40, 4), 12u);
    // Interleaved; out-of-range samples clamp instead of wrapping round.
    const std::int16_t expected[] = {0, 16384, 32767, 32767, -32767, -32767};
    // The cast to 16 bits restores the sign: a stored 0x8001 reads as 32769 and becomes -32767.
    // The expected order alternates channels, so 0 and 16384 are the first frame, 0.0 and 0.5.
    for (std::size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(static_cast<std::int16_t>(Le(b, 44 + 2 * i, 2)), expected[i]) << "sample " << i;

    EXPECT_EQ(sfx::EncodeWav(Clip{{{}}}).size(), 44u) << "an empty clip is a valid empty file";
}

TEST(SfxWav, ReportsAFileItCannotWrite) {
    testing_support::TempDir dir("reefdash-sfx");
    // The temporary stream closes at the end of the statement, leaving a plain file where the next
    // call would need a folder.
    std::ofstream(dir / "plain") << "not a folder";
    EXPECT_FALSE(sfx::WriteBytes(dir / "plain" / "a.wav", {1, 2, 3}));
    EXPECT_TRUE(sfx::WriteBytes(dir / "made" / "a.wav", {1, 2, 3}));
    EXPECT_EQ(ReadAll(dir / "made" / "a.wav"), (std::vector<std::uint8_t>{1, 2, 3}));
}

// WriteAll renders afresh, so equal bytes also show the rendering is deterministic.
TEST(SfxWriteAll, WritesEveryFileAndTheSameBytesEachTime) {
    testing_support::TempDir dir("reefdash-sfx");
    EXPECT_TRUE(sfx::WriteAll(dir.path()).empty());
    for (const Entry& e : sfx::Catalogue()) {
        const auto bytes = ReadAll(dir.path() / "Sound" / (std::string(e.name) + ".wav"));
        // at() throws when the name was not rendered, which fails the test instead of comparing
        // with an empty clip.
        const Clip& clip = Rendered(e.kind).at(std::string(e.name));
        EXPECT_EQ(clip.channels.size(), e.kind == Entry::Kind::Music ? 2u : 1u) << e.name;
        EXPECT_EQ(bytes.size(), 44 + clip.Frames() * clip.channels.size() * 2) << e.name;
        EXPECT_TRUE(bytes == sfx::EncodeWav(clip)) << e.name << " differs between renders";
    }
}

TEST(SfxEffects, AreShortUnclippedAndSoundAtOnce) {
    for (const auto& [name, clip] : Rendered(Entry::Kind::Effect)) {
        const auto& s = clip.channels.front();
        const double peak = sfx::PeakOf(clip);
        EXPECT_LT(clip.Seconds(), 2.0) << name;
        EXPECT_LE(Db(peak), sfx::kEffectPeakDb + 0.01) << name;
        EXPECT_GT(Db(sfx::LoudestRms(clip, 0.05)), -20.0) << name << " is too quiet to hear";
        // The onset is the first sample at a tenth of the peak or more, and it must come within 10
        // ms so that the effect does not seem to lag its event.
        const auto onset =
            std::find_if(s.begin(), s.end(), [&](float v) { return std::fabs(v) >= 0.1 * peak; });
        EXPECT_LT(onset - s.begin(), static_cast<std::ptrdiff_t>(sfx::ToFrames(0.01))) << name;
        // A last sample below 0.001 is under -60 dB of full scale, so stopping there leaves no
        // audible step.
        EXPECT_LT(std::fabs(s.back()), 1e-3) << name << " ends on a click";
    }
}

TEST(SfxEffects, SoundDifferentAndCombosRiseInPitch) {
    const auto& clips = Rendered(Entry::Kind::Effect);
    std::vector<double> combo;
    for (int level = 1; level <= 5; ++level)
        combo.push_back(
            BrightnessHz(clips.at("effect_" + std::to_string(level) + "Combo").channels.front()));
    // Searches for a neighbouring pair where the earlier value is greater or equal; finding none
    // means the five values rise strictly.
    EXPECT_EQ(std::adjacent_find(combo.begin(), combo.end(), std::greater_equal<>()), combo.end())
        << combo[0] << " " << combo[1] << " " << combo[2] << " " << combo[3] << " " << combo[4];

    constexpr std::size_t kFrames = 200; // two seconds of 10 ms frames
    for (auto a = clips.begin(); a != clips.end(); ++a) {
        for (auto b = std::next(a); b != clips.end(); ++b) {
            // Combo effects may share one shape, and the check above already orders them by pitch.
            if (a->first.ends_with("Combo") && b->first.ends_with("Combo")) continue;
            const auto& x = a->second.channels.front();
            const auto& y = b->second.channels.front();
            const auto ex = Envelope(x, kFrames), ey = Envelope(y, kFrames);
            double shape = 0;
            for (std::size_t i = 0; i < kFrames; ++i)
                shape += ex[i] * ey[i];
            const double pitch = BrightnessHz(x) / BrightnessHz(y);
            // One clear difference is enough: a similarity under 0.95, or a brightness more than
            // 0.2 octaves apart, which is a ratio above about 1.15 or below about 0.87.
            EXPECT_TRUE(shape < 0.95 || std::fabs(std::log2(pitch)) > 0.2)
                << a->first << " and " << b->first << " have the same envelope (" << shape
                << ") and brightness (" << pitch << ")";
        }
    }
}

TEST(SfxMusic, LoopsAreUnclippedQuieterAndSeamless) {
    const std::size_t w = sfx::ToFrames(0.05);
    for (const auto& [name, clip] : Rendered(Entry::Kind::Music)) {
        EXPECT_GE(clip.Seconds(), 8.0) << name;
        EXPECT_LE(clip.Seconds(), 16.0) << name;
        EXPECT_LE(Db(sfx::PeakOf(clip)), sfx::kMusicPeakDb + 0.01) << name;
        EXPECT_LT(Db(sfx::LoudestRms(clip, 0.05)), sfx::kEffectLoudestDb - 6.0) << name;
        for (const auto& s : clip.channels) {
            const std::size_t n = s.size(), mid = n / 2; // loops have an even number of bars
            std::vector<float> steps;
            for (std::size_t i = 1; i < n; ++i)
                steps.push_back(std::fabs(s[i] - s[i - 1]));
            // Puts the 99th-percentile step in its place without a full sort. The jump from last
            // sample to first may not exceed it, so the seam is no rougher than the steps within
            // the loop.
            std::nth_element(steps.begin(), steps.begin() + steps.size() * 99 / 100, steps.end());
            EXPECT_LE(std::fabs(s.front() - s.back()), steps[steps.size() * 99 / 100])
                << name << ": the wrap from the last sample to the first jumps";
            // The loop's edges sound like the same spots at its middle bar line: no fade in or
            // out, and the start carries what rings over from the end.
            EXPECT_NEAR(Db(Rms(s, 0, w)), Db(Rms(s, mid, w)), 3.0) << name << " start";
            EXPECT_NEAR(Db(Rms(s, n - w, w)), Db(Rms(s, mid - w, w)), 3.0) << name << " end";
        }
    }
}
