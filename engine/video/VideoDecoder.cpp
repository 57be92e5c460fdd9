/*
 * Holds the one installed opener and passes Open calls on to it.
 */
#include "engine/video/VideoDecoder.h"

#include "engine/core/Log.h"

namespace eng {
namespace {
VideoDecoder::Opener& CurrentOpener() {
    // Built on first use, so SetOpener works even while other files' statics are being
    // initialised.
    static VideoDecoder::Opener opener;
    return opener;
}
} // namespace

std::unique_ptr<VideoDecoder> VideoDecoder::Open(const std::filesystem::path& file) {
    if (!CurrentOpener()) {
        Log::Warning("Video: no decoder installed to play " + file.string());
        return nullptr;
    }
    return CurrentOpener()(file);
}

void VideoDecoder::SetOpener(Opener opener) {
    CurrentOpener() = std::move(opener);
}

} // namespace eng
