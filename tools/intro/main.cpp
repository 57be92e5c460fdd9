// reefdash-intro ASSETS FILE: renders the intro clip from the pictures in ASSETS with the
// engine's offscreen drawing and writes it as a WebM movie. The same build makes the same clip.
#include "engine/app/Engine.h"
#include "engine/app/EngineConfig.h"
#include "engine/backend/sdl/OffscreenBackend.h"
#include "engine/video/VideoDecoder.h"
#include "engine/video/ffmpeg/FfmpegVideo.h"
#include "engine/video/ffmpeg/VideoWriter.h"
#include "startup/IntroScene.h"
#include "tools/intro/IntroFrames.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace {
constexpr int kWidth = IntroScene::kClipWidth, kHeight = IntroScene::kClipHeight;
constexpr int kRate = IntroScene::kClipFramesPerSecond;

void CopyFrame(const eng::OffscreenBackend& picture, std::vector<std::uint8_t>& rgba) {
    std::size_t i = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            auto p = picture.PixelAt(x, y);
            rgba[i++] = p.r;
            rgba[i++] = p.g;
            rgba[i++] = p.b;
            rgba[i++] = 255;
        }
    }
}

bool Render(const std::filesystem::path& file) {
    auto backend = eng::OffscreenBackend::Create(kWidth, kHeight, 1.0f / kRate);
    if (!backend) return false;
    const eng::OffscreenBackend& picture = *backend;
    eng::Engine engine(std::move(backend));
    intro::IntroFrames frames;
    auto writer = eng::VideoWriter::Create(file, kWidth, kHeight, kRate);
    if (!writer) return false;
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(kWidth) * kHeight * 4);
    for (int k = 0; k < IntroScene::kClipFrames; ++k) {
        frames.Pose(static_cast<float>(k) / kRate);
        engine.Frame();
        CopyFrame(picture, rgba);
        if (!writer->WriteFrame(rgba.data())) return false;
    }
    return writer->Finish();
}

// The intro waits for the clip's length as IntroScene knows it: make sure the file agrees.
bool Check(const std::filesystem::path& file) {
    eng::UseFfmpegVideo();
    auto decoder = eng::VideoDecoder::Open(file);
    if (!decoder) return false;
    int frames = 0;
    while (decoder->Next())
        ++frames;
    if (frames == IntroScene::kClipFrames && decoder->width() == kWidth &&
        decoder->height() == kHeight)
        return true;
    std::fprintf(stderr, "reefdash-intro: %s holds %d frames of %d x %d, not %d of %d x %d\n",
                 file.c_str(), frames, decoder->width(), decoder->height(), IntroScene::kClipFrames,
                 kWidth, kHeight);
    return false;
}
} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: reefdash-intro ASSETS FILE.webm\n");
        return 2;
    }
    const std::filesystem::path file = argv[2];
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    eng::EngineConfig config;
    config.applicationName = "reefdash-intro";
    config.assetFolder = argv[1]; // the pictures; the clip draws no text
    config.logLevel = eng::Log::Level::Warning;
    config.preferencesFile.clear(); // a build step keeps nothing of the player's
    eng::Configure(config);
    if (!Render(file) || !Check(file)) {
        std::fprintf(stderr, "reefdash-intro: could not make %s\n", file.c_str());
        std::filesystem::remove(file, ec);
        return 1;
    }
    return 0;
}
