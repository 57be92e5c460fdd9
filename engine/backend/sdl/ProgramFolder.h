#pragma once

#include <filesystem>

namespace eng {

// The folder of the running executable, as SDL finds it (SDL_GetBasePath): what an installed
// program finds its files from, relative to itself. Empty when SDL cannot tell (logged).
std::filesystem::path ProgramFolder();

} // namespace eng
