/*
 * A clip is encoded in memory as a 16-bit PCM WAV image, which can then be written to disk as
 * plain bytes.
 */
#include "tools/sfx/Wav.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string_view>
#include <system_error>

namespace sfx {
namespace {
constexpr std::uint16_t kBitsPerSample = 16;

// Little-endian regardless of the host, so the bytes are the same on every machine.
void Put(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void PutTag(std::vector<std::uint8_t>& out, std::string_view tag) {
    for (char c : tag)
        out.push_back(static_cast<std::uint8_t>(c));
}

std::int16_t ToPcm(float sample) {
    // Clamping comes first because a louder sample would not fit into 16 bits. Full scale maps to
    // 32767 and -32767, and 0.5 to 16384.
    const double clamped = std::clamp(static_cast<double>(sample), -1.0, 1.0);
    return static_cast<std::int16_t>(std::lround(clamped * 32767.0));
}
} // namespace

std::vector<std::uint8_t> EncodeWav(const Clip& clip) {
    const auto channels = static_cast<std::uint32_t>(clip.channels.size());
    // One frame holds a sample for each channel, so stereo takes 4 bytes.
    const std::uint32_t blockAlign = channels * (kBitsPerSample / 8);
    const auto dataBytes = static_cast<std::uint32_t>(clip.Frames() * blockAlign);

    std::vector<std::uint8_t> out;
    out.reserve(44 + dataBytes);
    PutTag(out, "RIFF");
    // The RIFF size leaves out its own tag and size field: 44 header bytes less 8.
    Put(out, 36 + dataBytes, 4);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    Put(out, 16, 4);
    Put(out, 1, 2); // integer PCM
    Put(out, channels, 2);
    Put(out, kSampleRate, 4);
    Put(out, kSampleRate * blockAlign, 4);
    Put(out, blockAlign, 2);
    Put(out, kBitsPerSample, 2);
    PutTag(out, "data");
    Put(out, dataBytes, 4);
    // Samples are interleaved frame by frame, which requires each channel to hold at least
    // Frames() samples.
    for (std::size_t frame = 0; frame < clip.Frames(); ++frame)
        for (const auto& channel : clip.channels)
            Put(out, static_cast<std::uint16_t>(ToPcm(channel[frame])), 2);
    return out;
}

bool WriteBytes(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
    std::error_code ec;
    // A failure here is not reported by itself; the open below then fails and the result is false.
    std::filesystem::create_directories(file.parent_path(), ec);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Flushing before the test lets errors in buffered data show in the result.
    return static_cast<bool>(out.flush());
}

} // namespace sfx
