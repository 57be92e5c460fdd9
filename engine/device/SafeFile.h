#pragma once

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace eng {

// Writes `content` beside `file`, syncs it to disk and renames it over `file` (owner-only,
// never through a link), so a reader finds the old content or the new, never half of one.
// On failure `error` says why and `file` is untouched. Safe on any thread.
bool WriteFileAtomically(const std::filesystem::path& file, std::string_view content,
                         std::string& error);

// Moves a file that cannot be read to "<file>.corrupt-<unix time>[-n]", with its companions
// (`file` + each suffix, where present), so it is kept for a look while a fresh one starts.
std::optional<std::filesystem::path> SetAside(const std::filesystem::path& file,
                                              std::initializer_list<const char*> companions,
                                              std::error_code& ec);

} // namespace eng
