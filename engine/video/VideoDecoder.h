#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

namespace eng {

// Reads the first video stream of a movie file frame by frame, in presentation order, timed
// from the first frame. The platform installs the implementation at start-up
// (UseFfmpegVideo()); without one no clip opens, so a headless run skips its movies.
class VideoDecoder {
public:
    virtual ~VideoDecoder() = default;

    // The picture size of the last decoded frame (of the stream before the first).
    virtual int width() const = 0;
    virtual int height() const = 0;
    // Seconds per frame from the stream's frame rate.
    virtual double frameDuration() const = 0;

    // Decodes the next frame; false at the end of the stream or on a decoding error (logged).
    virtual bool Next() = 0;
    // Seconds from the first frame to the frame Next() decoded.
    virtual double frameTime() const = 0;
    // The frame Next() decoded, as RGBA bytes, rows top to bottom (width * height * 4).
    virtual bool CopyRGBA(std::vector<std::uint8_t>& out) = 0;
    // Back to the first frame.
    virtual bool Rewind() = 0;

    // Null, logged, when the file cannot be opened or no decoder is installed.
    static std::unique_ptr<VideoDecoder> Open(const std::filesystem::path& file);
    using Opener = std::function<std::unique_ptr<VideoDecoder>(const std::filesystem::path&)>;
    static void SetOpener(Opener opener);
};

} // namespace eng
