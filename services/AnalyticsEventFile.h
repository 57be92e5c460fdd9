#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The append-only event log: one JSON object per line ({"time", "name", "params"}). A line is
// written whole and synced before it counts, and opening cuts a torn last line that a crash
// left behind, so a reader that stops at the last newline never sees half an event.
class AnalyticsEventFile {
public:
    using Params = std::vector<std::pair<std::string, std::string>>;

    AnalyticsEventFile() = default;
    AnalyticsEventFile(const AnalyticsEventFile&) = delete;
    AnalyticsEventFile& operator=(const AnalyticsEventFile&) = delete;
    ~AnalyticsEventFile();

    // One event as a line ending in '\n'; the time is UTC with milliseconds. Text that is not
    // valid UTF-8 is replaced rather than refused.
    static std::string FormatLine(std::chrono::system_clock::time_point time, std::string_view name,
                                  const Params& params);

    bool Open(const std::filesystem::path& path, std::string& error);
    // Writes `lines` (whole lines) and syncs them; on failure the file is cut back as it was.
    bool Append(std::string_view lines, std::string& error);
    // Cuts the file to nothing and syncs that, once what it held is no longer needed.
    bool Clear(std::string& error);
    std::uint64_t Size() const { return _size; }

private:
    bool CutTornTail(std::string& error);

    int _fd = -1;
    std::uint64_t _size = 0;
};
