#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// How Device makes its identifier; apart so that tests can give other machine-id files.
namespace eng::device_identity {

// 64 hexadecimal digits (either case).
bool IsWellFormed(std::string_view id);

// Hex SHA-256 of nameSpace + "\n" + machineId + "\n" + user; empty if hashing failed.
std::string Derive(std::string_view nameSpace, std::string_view machineId, std::string_view user);

// The identifier kept in `file`; else one derived in `nameSpace` from the first non-empty file
// of `machineIdFiles` (random without one) and this user's uid, stored in `file`. A failed
// store is logged and the identifier still returned. Nothing logged names the identifier or
// the machine id.
std::string LoadOrCreate(const std::filesystem::path& file,
                         const std::vector<std::filesystem::path>& machineIdFiles,
                         std::string_view nameSpace);

} // namespace eng::device_identity
