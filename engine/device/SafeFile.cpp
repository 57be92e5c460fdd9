#include "engine/device/SafeFile.h"

#include <cerrno>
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
    const int fd = ::open(file.c_str(), flags | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        error = ErrnoText();
        return -1;
    }
    struct stat info {};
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
    if (dir.has_parent_path() && dir.parent_path() != dir.root_path())
        fs::create_directories(dir.parent_path(), ec);
    if (!ec && ::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        ec = std::error_code(errno, std::generic_category());
    if (!ec && !fs::is_directory(dir, ec) && !ec)
        ec = std::make_error_code(std::errc::not_a_directory);
    return !ec;
}

bool WriteFileAtomically(const fs::path& file, std::string_view content, std::string& error) {
    const fs::path temp = file.string() + ".tmp-" + std::to_string(::getpid());
    const int fd = OpenOwnerOnly(temp, O_WRONLY | O_TRUNC, error);
    if (fd < 0) return false;
    bool ok = ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size()) &&
              ::fsync(fd) == 0;
    if (!ok) error = ErrnoText();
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

std::optional<fs::path>
SetAside(const fs::path& file, std::initializer_list<const char*> companions, std::error_code& ec) {
    const std::string stem = file.string() + ".corrupt-" + std::to_string(std::time(nullptr));
    fs::path aside = stem;
    for (int n = 2; fs::exists(aside, ec); ++n) {
        aside = stem + "-" + std::to_string(n);
    }
    fs::rename(file, aside, ec);
    if (ec) return std::nullopt;
    for (const char* suffix : companions) {
        const fs::path companion = file.string() + suffix;
        if (!fs::exists(companion, ec)) continue;
        fs::rename(companion, aside.string() + suffix, ec);
        if (ec) return std::nullopt;
    }
    return aside;
}

} // namespace eng
