#pragma once

#include <cstddef>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace eng {

// Opens `file` with `flags` (O_RDONLY, O_RDWR, ...; O_CREAT, O_CLOEXEC and O_NOFOLLOW are
// added), creating it owner-only (0600). One that already grants its group or others anything
// loses those bits, so a file an older version left readable is private from then on. Never
// through a link. Gives the descriptor, or -1 with `error` saying why.
int OpenOwnerOnly(const std::filesystem::path& file, int flags, std::string& error);

// Creates `folder` (and any missing parents) with the folder itself owner-only (0700). One
// that exists is left as it is: the player may have opened it on purpose. False with `ec` set
// when it is not a folder afterwards.
bool CreateOwnerOnlyFolder(const std::filesystem::path& folder, std::error_code& ec);

// Writes `content` beside `file`, syncs it to disk and renames it over `file` (owner-only,
// never through a link), so a reader finds the old content or the new, never half of one.
// On failure `error` says why and `file` is untouched. Safe on any thread.
bool WriteFileAtomically(const std::filesystem::path& file, std::string_view content,
                         std::string& error);

// What ReadSmallFile found.
enum class SmallFile { Read, Missing, TooLarge, Unreadable };

// Reads the whole of `file` (through links) into `content` when it is a regular file of at
// most `maxBytes`; TooLarge beyond. Anything else is Unreadable: a folder, a FIFO (never waited
// on), a device such as /dev/zero (never read), a read error. Missing when nothing is there,
// which callers usually take for "the defaults". Other than Read, `error` says why and
// `content` is empty. Safe on any thread.
SmallFile ReadSmallFile(const std::filesystem::path& file, std::size_t maxBytes,
                        std::string& content, std::string& error);

// Moves a file that cannot be read to "<file>.corrupt-<unix time>[-n]", with its companions
// (`file` + each suffix, where present), so it is kept for a look while a fresh one starts.
std::optional<std::filesystem::path> SetAside(const std::filesystem::path& file,
                                              std::initializer_list<const char*> companions,
                                              std::error_code& ec);

} // namespace eng
