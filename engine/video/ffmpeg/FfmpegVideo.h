#pragma once

#include <filesystem>

namespace eng {

// The module beside the running executable, where an installation puts it, or else the build
// tree's copy, for the tests and tools run where they are built. Never a path taken from the
// environment or the current folder.
std::filesystem::path FfmpegModuleFile();

// Makes FFmpeg the movie decoder of every VideoPlayer. The decoder is a module of its own
// (FfmpegModule.h), loaded from `module` the first time a clip plays, so that start-up and runs
// without a movie never load FFmpeg. When it cannot be loaded, each clip is logged as skipped
// with the reason and reported ended at once, as without a decoder: the intro is skipped.
void UseFfmpegVideo(const std::filesystem::path& module = FfmpegModuleFile());

} // namespace eng
