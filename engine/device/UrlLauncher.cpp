#include "engine/device/UrlLauncher.h"

#include "engine/core/AsciiText.h"
#include "engine/core/Log.h"
#include "engine/net/WebAddress.h"

#include <algorithm>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace eng::url_launcher {
namespace {

constexpr std::string_view kMailto = "mailto:";
constexpr size_t kLoggedLength = 60;

bool IsPrintable(unsigned char c) {
    return c > 0x20 && c < 0x7f;
}

} // namespace

bool IsAllowed(std::string_view url) {
    if (!std::all_of(url.begin(), url.end(), IsPrintable)) return false;
    if (StartsWithNoCase(url, kMailto)) {
        const std::string_view address = url.substr(kMailto.size());
        return !address.empty() && address.front() != '?';
    }
    return IsWebAddress(url, WebScheme::HttpsOnly);
}

std::string Describe(std::string_view url) {
    if (StartsWithNoCase(url, kMailto)) url = url.substr(0, url.find('?'));
    std::string text;
    for (const char c : url.substr(0, kLoggedLength)) {
        text += IsPrintable(static_cast<unsigned char>(c)) ? c : '?';
    }
    if (url.size() > kLoggedLength) text += "...";
    return text;
}

bool OpenWithXdgOpen(std::string_view url) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::string program = "xdg-open";
    std::string argument(url);
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    const int code = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (code != 0) {
        Log::Warning("Device: cannot start xdg-open (" +
                     std::error_code(code, std::generic_category()).message() + ")");
        return false;
    }
    try {
        std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
    } catch (const std::system_error&) {
        // The handler runs all the same; it stays a zombie until the game ends.
        Log::Warning("Device: cannot start a thread to wait for xdg-open");
    }
    return true;
}

} // namespace eng::url_launcher
