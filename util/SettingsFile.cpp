/*
 * Turns lines of "key = value" into a map. Read loads a file of limited size and hands its text to
 * Parse, which notes bad or repeated lines as problems and carries on. A file that cannot be read
 * yields an error and no values. Overlay merges a second result into the first.
 */
#include "util/SettingsFile.h"

#include "engine/device/SafeFile.h"

#include <sstream>

namespace util {
namespace {
std::string Trim(const std::string& s) {
    // The carriage return is in the set because getline leaves it at the end of lines from Windows
    // files.
    auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return "";
    auto e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}
} // namespace

SettingsFile SettingsFile::Parse(std::string_view text, const std::string& source) {
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    // Left in place, the mark would become part of the first key or hide a leading '#'.
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    SettingsFile out;
    std::istringstream in{std::string(text)};
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
        std::string t = Trim(line);
        if (t.empty() || t[0] == '#') continue;
        auto eq = t.find('=');
        std::string where = source + ":" + std::to_string(n) + ": ";
        // A line such as "= 5" has the sign but no key, so it is a problem too.
        if (eq == std::string::npos || Trim(t.substr(0, eq)).empty()) {
            out.problems.push_back(where + "expected \"key = value\"");
            continue;
        }
        std::string key = Trim(t.substr(0, eq));
        // Within one file the first value wins; between two, Overlay lets the later one win.
        if (out.values.count(key)) {
            out.problems.push_back(where + "\"" + key + "\" is set again; the first value stays");
            continue;
        }
        // The split is at the first '=', so "a = b=c" stores "b=c". An empty value is kept, and a
        // '#' after the value belongs to it.
        out.values.emplace(key, Trim(t.substr(eq + 1)));
    }
    return out;
}

SettingsFile SettingsFile::Read(const std::filesystem::path& file, IfMissing ifMissing) {
    std::string text, error;
    switch (eng::ReadSmallFile(file, kMaxBytes, text, error)) {
    case eng::SmallFile::Read:
        return Parse(text, file.string());
    case eng::SmallFile::Missing:
        // A missing file is an empty result only when the caller allows it; otherwise it ends as
        // an error below.
        if (ifMissing == IfMissing::NoSettings) return {};
        break;
    case eng::SmallFile::TooLarge:
        error = "is larger than the " + std::to_string(kMaxBytes / 1024) +
                " KiB a settings file may be";
        break;
    case eng::SmallFile::Unreadable:
        break;
    }
    SettingsFile out;
    out.error = file.string() + ": " + error;
    return out;
}

// An absent key gives nothing, while a line "key =" gives an empty string.
std::optional<std::string> SettingsFile::Get(std::string_view key) const {
    auto it = values.find(key);
    if (it == values.end()) return std::nullopt;
    return it->second;
}

// Values from over replace those with the same key, and its problems are added after the existing
// ones. The first error stays, so one from over is taken only if there was none.
void SettingsFile::Overlay(SettingsFile over) {
    for (auto& [key, value] : over.values)
        values.insert_or_assign(key, std::move(value));
    problems.insert(problems.end(), std::make_move_iterator(over.problems.begin()),
                    std::make_move_iterator(over.problems.end()));
    if (error.empty()) error = std::move(over.error);
}

} // namespace util
