#include "engine/device/SafeFile.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace eng {
namespace fs = std::filesystem;

namespace {
std::string ErrnoText() {
    return std::error_code(errno, std::generic_category()).message();
}
} // namespace

bool WriteFileAtomically(const fs::path& file, std::string_view content, std::string& error) {
    const fs::path temp = file.string() + ".tmp-" + std::to_string(::getpid());
    const int fd =
        ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        error = ErrnoText();
        return false;
    }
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
