#pragma once

namespace eng {

// Makes FFmpeg (libavformat, libavcodec, libswscale) the movie decoder of every VideoPlayer.
void UseFfmpegVideo();

} // namespace eng
