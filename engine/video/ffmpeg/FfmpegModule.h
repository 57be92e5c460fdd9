#pragma once

#include <string_view>

namespace eng {

class VideoDecoder;

// What the FFmpeg decoder module and the engine agree on. The module is a shared object of its
// own, loaded the first time a clip plays, so that a run that plays no movie never loads
// FFmpeg's libraries. It links nothing of the engine: it reports through `log`, and its one
// export, kVideoModuleEntry, opens a clip (null, logged, when the file cannot be decoded). The
// caller owns the decoder it returns; the module stays loaded for the rest of the process, so
// the decoder's code outlives it.
using VideoModuleLog = void (*)(std::string_view line);
using VideoModuleOpen = VideoDecoder* (*)(const char* file, VideoModuleLog log);
inline constexpr const char* kVideoModuleEntry = "reefdash_video_open";

} // namespace eng

#define REEFDASH_VIDEO_MODULE_EXPORT __attribute__((visibility("default")))
