#pragma once

#include <filesystem>
#include <string>

namespace app {

// Reads the deployment settings file and hands each setting to the part of the game that
// owns it. Unknown keys and malformed lines are logged (never their values) and skipped;
// every setting not given keeps its built-in default. Returns false when a given value was
// refused.
bool ApplyDeploymentSettings(const std::filesystem::path& file);

// The player service's address from the command line, over the settings file's; false (and
// nothing changes) for one that is not http(s) with a host.
bool OverrideServiceUrl(const std::string& url);

} // namespace app
