#include "engine/audio/AudioClip.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace eng {
namespace {
std::uint32_t U32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t U16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::int64_t I64(const unsigned char* p) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    return static_cast<std::int64_t>(v);
}

bool ReadBytes(std::ifstream& in, unsigned char* out, std::size_t n) {
    return static_cast<bool>(
        in.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(n)));
}

// RIFF/WAVE: the "fmt " chunk gives the format, the "data" chunk's size the length.
std::shared_ptr<AudioClip> ReadWav(std::ifstream& in) {
    unsigned char head[12];
    if (!ReadBytes(in, head, 12) || std::memcmp(head, "RIFF", 4) != 0 ||
        std::memcmp(head + 8, "WAVE", 4) != 0)
        return nullptr;
    std::uint32_t rate = 0, byteRate = 0;
    std::uint16_t channels = 0;
    unsigned char chunk[8];
    while (ReadBytes(in, chunk, 8)) {
        std::uint32_t size = U32(chunk + 4);
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            unsigned char fmt[16];
            if (size < 16 || !ReadBytes(in, fmt, 16)) return nullptr;
            channels = U16(fmt + 2);
            rate = U32(fmt + 4);
            byteRate = U32(fmt + 8);
            in.seekg(size - 16 + (size & 1), std::ios::cur);
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (rate == 0 || byteRate == 0 || channels == 0) return nullptr;
            auto clip = std::make_shared<AudioClip>();
            clip->frequency = static_cast<int>(rate);
            clip->channels = channels;
            clip->length = static_cast<float>(static_cast<double>(size) / byteRate);
            return clip;
        } else {
            in.seekg(size + (size & 1), std::ios::cur);
        }
    }
    return nullptr;
}

// Ogg Vorbis: the identification header in the first page gives the rate; the granule
// position of the last page is the number of samples.
std::shared_ptr<AudioClip> ReadOgg(std::ifstream& in) {
    constexpr std::size_t kHeadSize = 27 + 255 + 16;
    std::vector<unsigned char> head(kHeadSize);
    in.read(reinterpret_cast<char*>(head.data()), kHeadSize);
    std::size_t got = static_cast<std::size_t>(in.gcount());
    if (got < 28 || std::memcmp(head.data(), "OggS", 4) != 0) return nullptr;
    std::size_t packet = 27 + head[26];
    if (packet + 16 > got || head[packet] != 1 || std::memcmp(&head[packet + 1], "vorbis", 6) != 0)
        return nullptr;
    int channels = head[packet + 11];
    std::uint32_t rate = U32(&head[packet + 12]);
    if (rate == 0 || channels == 0) return nullptr;

    // A page is at most 65307 bytes, so the last one starts within this tail.
    in.clear();
    in.seekg(0, std::ios::end);
    std::streamoff fileSize = in.tellg();
    std::streamoff tailSize = std::min<std::streamoff>(fileSize, 65536 + 1024);
    std::vector<unsigned char> tail(static_cast<std::size_t>(tailSize));
    in.seekg(fileSize - tailSize);
    if (!ReadBytes(in, tail.data(), tail.size())) return nullptr;
    for (auto i = static_cast<std::ptrdiff_t>(tail.size()) - 14; i >= 0; --i) {
        if (std::memcmp(&tail[i], "OggS", 4) != 0 || tail[i + 4] != 0) continue;
        std::int64_t granule = I64(&tail[i + 6]);
        if (granule < 0) continue; // no packet ends on this page
        auto clip = std::make_shared<AudioClip>();
        clip->frequency = static_cast<int>(rate);
        clip->channels = channels;
        clip->length = static_cast<float>(static_cast<double>(granule) / rate);
        return clip;
    }
    return nullptr;
}

// Registered as the program starts. The destructor below is the type's first out-of-line
// virtual, so every program that uses AudioClip links this file and gets the loader.
[[maybe_unused]] const bool kLoaderRegistered = [] {
    Resources::RegisterLoader<AudioClip>({".ogg", ".wav"}, [](const std::filesystem::path& f) {
        return std::static_pointer_cast<Asset>(AudioClip::ReadHeader(f));
    });
    return true;
}();
} // namespace

AudioClip::~AudioClip() = default;

std::shared_ptr<AudioClip> AudioClip::ReadHeader(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return nullptr;
    std::string ext = file.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ext == ".wav") return ReadWav(in);
    if (ext == ".ogg") return ReadOgg(in);
    return nullptr;
}

} // namespace eng
