#include "engine/video/VideoClip.h"

#include <memory>

namespace eng {
namespace {
// Registered as the program starts. The destructor below is the type's first out-of-line
// virtual, so every program that uses VideoClip links this file and gets the loader.
[[maybe_unused]] const bool kLoaderRegistered = [] {
    Resources::RegisterLoader<VideoClip>(
        {".webm"}, [](const std::filesystem::path&) { return std::make_shared<VideoClip>(); });
    return true;
}();
} // namespace

VideoClip::~VideoClip() = default;

} // namespace eng
