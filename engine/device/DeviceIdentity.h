#pragma once

#include "engine/device/IdentityText.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// How Device makes its identifier; apart so that tests can give other files.
namespace eng::device_identity {

// Hex HMAC-SHA256 keyed with `secret` of nameSpace + "\n" + machineId + "\n" + user; empty if
// hashing failed. The machine id and the user are readable by every local user, so only the
// secret keeps others from computing the identifier.
std::string Derive(std::string_view secret, std::string_view nameSpace, std::string_view machineId,
                   std::string_view user);

// The secret kept in `file` (lower-cased); else 32 new random bytes in hex, stored there
// owner-only (its folder made if missing). A file that cannot be read, holds no secret or is
// open to other users is logged and replaced; a secret that cannot be stored is logged and serves
// this process only. Empty, with an error logged, only when there is no random source. Never logs
// the secret.
std::string LoadOrCreateSecret(const std::filesystem::path& file);

// The identifier kept in `file`, as it was stored (lower-cased), never made again; else one
// derived in `nameSpace` with the secret of `secretFile` from the first non-empty file of
// `machineIdFiles` (none: an empty machine id) and this user's uid, stored in `file`. A failed
// store is logged and the identifier still returned. Nothing logged names the identifier, the
// secret or the machine id.
std::string LoadOrCreate(const std::filesystem::path& file, const std::filesystem::path& secretFile,
                         const std::vector<std::filesystem::path>& machineIdFiles,
                         std::string_view nameSpace);

} // namespace eng::device_identity
