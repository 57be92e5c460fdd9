#include "engine/video/ffmpeg/FfmpegVideo.h"

#include "engine/core/Log.h"
#include "engine/video/VideoDecoder.h"
#include "engine/video/ffmpeg/FfmpegModule.h"

#include <dlfcn.h>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

namespace eng {
namespace {

// The module's entry, or why there is none.
struct LoadedModule {
    VideoModuleOpen open = nullptr;
    std::string failure;
};

LoadedModule Load(const std::filesystem::path& file) {
    // A relative name would send dlopen searching the library path.
    if (!file.is_absolute()) return {nullptr, "not an absolute path"};
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return {nullptr, dlerror()};
    // Never closed: decoders it made may still be alive, and FFmpeg does not expect unloading.
    auto open = reinterpret_cast<VideoModuleOpen>(dlsym(handle, kVideoModuleEntry));
    if (!open) return {nullptr, std::string("no ") + kVideoModuleEntry + " in it"};
    return {open, {}};
}

} // namespace

std::filesystem::path FfmpegModuleFile() {
    std::error_code error;
    std::filesystem::path beside =
        std::filesystem::read_symlink("/proc/self/exe", error).parent_path() /
        REEFDASH_VIDEO_MODULE_NAME;
    if (!error && std::filesystem::exists(beside, error)) return beside;
    return REEFDASH_VIDEO_MODULE_BUILT;
}

void UseFfmpegVideo(const std::filesystem::path& module) {
    // Loaded for the first clip and kept, failure too: a missing module stays missing.
    auto loaded = std::make_shared<std::optional<LoadedModule>>();
    VideoDecoder::SetOpener(
        [module, loaded](const std::filesystem::path& file) -> std::unique_ptr<VideoDecoder> {
            if (!*loaded) *loaded = Load(module);
            const LoadedModule& m = **loaded;
            if (!m.open) {
                Log::Error("Video: " + file.string() + " is skipped: the movie decoder " +
                           module.string() + " did not load (" + m.failure + ")");
                return nullptr;
            }
            return std::unique_ptr<VideoDecoder>(m.open(file.c_str(), &Log::Error));
        });
}

} // namespace eng
