#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace audio_testing {

inline void PutLE(std::string& out, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

// A mono 16-bit PCM file of `seconds` of a quiet square wave.
inline void WriteWav(const std::filesystem::path& file, double seconds, int rate = 22050) {
    auto samples = static_cast<std::uint32_t>(seconds * rate);
    std::string data;
    for (std::uint32_t i = 0; i < samples; ++i)
        PutLE(data, (i / 50) % 2 ? 2000 : static_cast<std::uint16_t>(-2000), 2);
    std::string out = "RIFF";
    PutLE(out, 36 + data.size(), 4);
    out += "WAVEfmt ";
    PutLE(out, 16, 4);
    PutLE(out, 1, 2); // PCM
    PutLE(out, 1, 2); // mono
    PutLE(out, static_cast<std::uint64_t>(rate), 4);
    PutLE(out, static_cast<std::uint64_t>(rate) * 2, 4);
    PutLE(out, 2, 2);
    PutLE(out, 16, 2);
    out += "data";
    PutLE(out, data.size(), 4);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << out << data;
}

// The pages of an Ogg Vorbis file that its length is read from: the identification header
// and a last page ending at `samples`. Not playable.
inline void WriteOggHeaders(const std::filesystem::path& file, std::uint32_t rate,
                            std::uint64_t samples) {
    auto page = [](int type, std::uint64_t granule, int sequence, const std::string& body) {
        std::string p = "OggS";
        p.push_back(0);
        p.push_back(static_cast<char>(type));
        PutLE(p, granule, 8);
        PutLE(p, 0x1234, 4);
        PutLE(p, static_cast<std::uint64_t>(sequence), 4);
        PutLE(p, 0, 4); // checksum, not read
        p.push_back(1);
        p.push_back(static_cast<char>(body.size()));
        return p + body;
    };
    std::string ident = "\x01vorbis";
    PutLE(ident, 0, 4);
    ident.push_back(2);
    PutLE(ident, rate, 4);
    ident.append(12, '\0'); // bit rates, not read
    ident += "\xb8\x01";
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << page(2, 0, 0, ident) << page(0, 4096, 1, "audio data")
                                          << page(4, samples, 2, "last data!");
}

} // namespace audio_testing
