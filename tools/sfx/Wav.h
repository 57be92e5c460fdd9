#pragma once

#include "tools/sfx/Clip.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace sfx {

// A RIFF/WAVE file of 16-bit PCM at kSampleRate, channels interleaved. Samples outside [-1, 1]
// are clamped rather than wrapped.
std::vector<std::uint8_t> EncodeWav(const Clip& clip);

// Writes the bytes to `file`, making its folder; false when the file cannot be written.
bool WriteBytes(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes);

} // namespace sfx
