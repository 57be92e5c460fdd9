#pragma once

#include <string_view>

namespace player_service {

// Writes `prefix`, `line` and a newline to `fd` in one write(2), so that lines from concurrent
// requests neither interleave nor wait on each other behind a lock. A line that cannot be
// written is dropped: the log never fails a request.
void WriteLogLine(int fd, std::string_view prefix, std::string_view line);

} // namespace player_service
