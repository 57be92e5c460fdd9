#pragma once

#include <filesystem>

namespace app {

// Reads the deployment settings file and hands each setting to the part of the game that
// owns it. Unknown keys and malformed lines are logged (never their values) and skipped;
// every setting not given keeps its built-in default. Returns false when a given value was
// refused.
bool ApplyDeploymentSettings(const std::filesystem::path& file);

} // namespace app
