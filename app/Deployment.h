#pragma once

#include "util/SettingsFile.h"

#include <filesystem>
#include <string>
#include <vector>

namespace app {

// What became of a deployment settings file.
struct DeploymentOutcome {
    // False when a given value was refused (logged) and its built-in value stays.
    bool allTaken = true;
    // The prefs secret refused, if one was: then nothing at all is applied and the game must
    // not start, since all it wrote would be under secrets the operator did not mean.
    std::string refusedSecret;
    // Why the file could not be read, naming it, if it could not: then nothing is applied and
    // the game must not start, since it would run without the settings its operator meant.
    std::string unreadable;
};

// Reads the deployment settings file and hands each setting to the part of the game that
// owns it. Unknown keys and malformed lines are logged (never their values) and skipped;
// every setting not given keeps its built-in default. Plain http: addresses are taken only
// to this machine unless the file says allow_insecure_http = true; a player service refused
// so is no service (every request fails at once), an analytics address refused so uploads
// nothing.
DeploymentOutcome ApplyDeploymentSettings(
    const std::filesystem::path& file,
    util::SettingsFile::IfMissing ifMissing = util::SettingsFile::IfMissing::NoSettings);
// The same for files read in order as one, a later file's setting winning over an earlier's.
DeploymentOutcome ApplyDeploymentSettings(const std::vector<std::filesystem::path>& files,
                                          util::SettingsFile::IfMissing ifMissing);

// Where an installation's settings are looked for when none is named (--settings), in the
// order ApplyDeploymentSettings reads them: the user's ($XDG_CONFIG_HOME/reefdash/
// deployment.conf, or ~/.config/...), then the data folder's. The data folder's wins key by
// key, being the more specific: it belongs to one data folder (one --data-dir), the user's
// to all of them. Either may be absent.
std::vector<std::filesystem::path> DeploymentSettingsFiles();

// The player service's address from the command line, over the settings file's, under the
// same plain-http rule as the last file applied; false (and nothing changes) for one that is
// not http(s) with a host.
bool OverrideServiceUrl(const std::string& url);

} // namespace app
