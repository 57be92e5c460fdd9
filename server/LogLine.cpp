#include "server/LogLine.h"

#include <cerrno>
#include <string>
#include <unistd.h>

namespace player_service {

void WriteLogLine(int fd, std::string_view prefix, std::string_view line) {
    thread_local std::string buffer; // kept per thread so that a line costs no allocation
    buffer.assign(prefix).append(line).push_back('\n');
    const char* data = buffer.data();
    size_t left = buffer.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        data += written;
        left -= static_cast<size_t>(written);
    }
}

} // namespace player_service
