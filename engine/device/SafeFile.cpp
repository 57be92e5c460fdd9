/*
 * Handles small private files with bare POSIX calls and hands failures back to the caller as text
 * or an error code, logging nothing. The atomic write gets its temporary file from the owner-only
 * open, then syncs, closes and renames it in that order. The bounded read checks the file's kind
 * before and after opening and counts the bytes itself. Text from errno is taken before the
 * cleanup calls, since close or unlink may overwrite it. No state is kept between calls.
 */
#include "engine/device/SafeFile.h"

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace eng {
namespace fs = std::filesystem;

namespace {
std::string ErrnoText() {
    return std::error_code(errno, std::generic_category()).message();
}
constexpr mode_t kGroupAndOthers = S_IRWXG | S_IRWXO;
} // namespace

int OpenOwnerOnly(const fs::path& file, int flags, std::string& error) {
    // The mode 0600 applies only to a file this call creates; one that exists keeps its own bits,
    // which is why they are looked at below.
    const int fd = ::open(file.c_str(), flags | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        error = ErrnoText();
        return -1;
    }
    struct stat info {};
    // Working on the descriptor keeps the check and the change on the file that was opened, even
    // if its name is moved meanwhile. 07777 drops the file type bits that st_mode also carries:
    // 0644 becomes 0600.
    if (::fstat(fd, &info) != 0 || ((info.st_mode & kGroupAndOthers) != 0 &&
                                    ::fchmod(fd, info.st_mode & ~kGroupAndOthers & 07777) != 0)) {
        error = ErrnoText();
        ::close(fd);
        return -1;
    }
    return fd;
}

bool CreateOwnerOnlyFolder(const fs::path& folder, std::error_code& ec) {
    ec.clear();
    // "a/b/" names b, as "a/b" does.
    const fs::path dir = folder.has_filename() ? folder : folder.parent_path();
    // The parents get default permissions; only the last folder is made private. A bare "b" has no
    // parent to make, and the parent of "/b" is the root, so both skip this.
    if (dir.has_parent_path() && dir.parent_path() != dir.root_path())
        fs::create_directories(dir.parent_path(), ec);
    if (!ec && ::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        ec = std::error_code(errno, std::generic_category());
    // The second look at ec keeps the error of a failed check from being replaced by
    // not_a_directory. EEXIST passed above, so this is where a plain file of that name is refused.
    if (!ec && !fs::is_directory(dir, ec) && !ec)
        ec = std::make_error_code(std::errc::not_a_directory);
    return !ec;
}

bool WriteFileAtomically(const fs::path& file, std::string_view content, std::string& error) {
    // Beside the target, so that the rename stays within one folder; the process id keeps two
    // processes from writing the same temporary file.
    const fs::path temp = file.string() + ".tmp-" + std::to_string(::getpid());
    const int fd = OpenOwnerOnly(temp, O_WRONLY | O_TRUNC, error);
    if (fd < 0) return false;
    // The sync must come before the rename, or a crash could leave the final name on content that
    // never reached the disk. A short write counts as a failure.
    bool ok = ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size()) &&
              ::fsync(fd) == 0;
    if (!ok) error = ErrnoText();
    // A failing close counts too, but does not replace an earlier error.
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = ErrnoText();
    }
    if (ok && ::rename(temp.c_str(), file.c_str()) != 0) {
        ok = false;
        error = ErrnoText();
    }
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

namespace {
std::string KindError(mode_t mode) {
    return S_ISDIR(mode) ? "is a folder, not a file" : "is not a regular file";
}
} // namespace

SmallFile ReadSmallFile(const fs::path& file, std::size_t maxBytes, std::string& content,
                        std::string& error) {
    content.clear();
    struct stat info {};
    // Looked at before opening, because merely opening a device can have effects.
    if (::stat(file.c_str(), &info) != 0) {
        const bool missing = errno == ENOENT;
        error = ErrnoText();
        return missing ? SmallFile::Missing : SmallFile::Unreadable;
    }
    if (!S_ISREG(info.st_mode)) {
        error = KindError(info.st_mode);
        return SmallFile::Unreadable;
    }
    // The file may be swapped for a FIFO between the two looks: O_NONBLOCK keeps the open from
    // waiting for a writer, and fstat sees what was opened.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = ErrnoText();
        return SmallFile::Unreadable;
    }
    SmallFile outcome = SmallFile::Read;
    if (::fstat(fd, &info) != 0) {
        outcome = SmallFile::Unreadable;
        error = ErrnoText();
    } else if (!S_ISREG(info.st_mode)) {
        outcome = SmallFile::Unreadable;
        error = KindError(info.st_mode);
    } else if (static_cast<std::uintmax_t>(info.st_size) > maxBytes) {
        outcome = SmallFile::TooLarge;
    }
    // The size is checked again while reading: the file may grow after fstat.
    char buffer[4096];
    while (outcome == SmallFile::Read) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        // A signal came before any byte was read, so nothing is lost by reading again.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            outcome = SmallFile::Unreadable;
            error = ErrnoText();
        } else if (got == 0) {
            // End of file, the one way out of the loop that leaves the outcome at Read.
            break;
        } else if (content.size() + static_cast<std::size_t>(got) > maxBytes) {
            // Tested before appending, so content never exceeds the limit: with maxBytes 5000, a
            // first read of 4096 fits and a second of 1000 would make 5096.
            outcome = SmallFile::TooLarge;
        } else {
            content.append(buffer, static_cast<std::size_t>(got));
        }
    }
    ::close(fd);
    if (outcome == SmallFile::TooLarge)
        error = "is larger than " + std::to_string(maxBytes) + " bytes";
    if (outcome != SmallFile::Read) content.clear();
    return outcome;
}

std::optional<fs::path>
SetAside(const fs::path& file, std::initializer_list<const char*> companions, std::error_code& ec) {
    const std::string stem = file.string() + ".corrupt-" + std::to_string(std::time(nullptr));
    fs::path aside = stem;
    // The first name has no number, so a second file within the same second gets "-2". The test
    // matters because a rename replaces an existing file.
    for (int n = 2; fs::exists(aside, ec); ++n) {
        aside = stem + "-" + std::to_string(n);
    }
    fs::rename(file, aside, ec);
    if (ec) return std::nullopt;
    for (const char* suffix : companions) {
        const fs::path companion = file.string() + suffix;
        if (!fs::exists(companion, ec)) continue;
        fs::rename(companion, aside.string() + suffix, ec);
        // No value here means that a companion stayed behind, though the main file has already
        // moved.
        if (ec) return std::nullopt;
    }
    return aside;
}

} // namespace eng
