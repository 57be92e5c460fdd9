#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace util {

// A deployment settings file: one "key = value" per line, "#" starts a comment line, blank
// lines are skipped, keys and values are trimmed. Problems (a line without "=", a key given
// twice) are collected with their line numbers and never stop the reading.
struct SettingsFile {
    std::map<std::string, std::string, std::less<>> values;
    std::vector<std::string> problems;

    static SettingsFile Parse(const std::string& text, const std::string& source);
    // A missing file is no problem: every setting keeps its built-in default.
    static SettingsFile Read(const std::filesystem::path& file);

    std::optional<std::string> Get(std::string_view key) const;
};

} // namespace util
