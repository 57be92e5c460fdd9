#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

namespace eng {

// Writes RGBA frames to a WebM (VP8) movie: how the intro clip and the test clips are made
// from rendered frames.
class VideoWriter {
public:
    // Null, logged, when the file or the encoder cannot be set up. Width and height must be
    // even.
    static std::unique_ptr<VideoWriter> Create(const std::filesystem::path& file, int width,
                                               int height, int framesPerSecond);
    // Finishes the file if Finish has not.
    ~VideoWriter();
    VideoWriter(const VideoWriter&) = delete;
    VideoWriter& operator=(const VideoWriter&) = delete;

    // One frame of width * height * 4 bytes, rows top to bottom.
    bool WriteFrame(const std::uint8_t* rgba);
    // Flushes the encoder and closes the file; false when any write failed.
    bool Finish();

private:
    struct Impl;
    explicit VideoWriter(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> _impl;
};

} // namespace eng
