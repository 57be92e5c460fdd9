#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace util {

// A deployment settings file: one "key = value" per line (LF or CRLF), "#" starts a comment
// line, blank lines are skipped, keys and values are trimmed, a leading UTF-8 byte-order mark
// is dropped. Problems (a line without "=", a key given twice) are collected with their line
// numbers and never stop the reading.
struct SettingsFile {
    std::map<std::string, std::string, std::less<>> values;
    std::vector<std::string> problems;
    // Why the file could not be read at all, naming it; then there are no values.
    std::string error;

    // Settings are a few lines; this bounds what a wrong path (a device, a log) makes us read.
    static constexpr std::size_t kMaxBytes = 64 * 1024;

    // Whether a missing file is one with no settings (a default path nobody wrote) or an error
    // (a file named on purpose).
    enum class IfMissing { NoSettings, Error };

    static SettingsFile Parse(std::string_view text, const std::string& source);
    // Only a regular file of at most kMaxBytes is read: a folder, a FIFO, a device or a larger
    // file is an error, as is a missing one unless `ifMissing` says otherwise.
    static SettingsFile Read(const std::filesystem::path& file, IfMissing ifMissing);

    std::optional<std::string> Get(std::string_view key) const;
    // `over` read after this file: its settings replace these key by key, the problems of both
    // are kept, and an error of either stays.
    void Overlay(SettingsFile over);
};

} // namespace util
