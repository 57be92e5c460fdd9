#include "util/SettingsFile.h"

#include <fstream>
#include <sstream>

namespace util {
namespace {
std::string Trim(const std::string& s) {
    auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return "";
    auto e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}
} // namespace

SettingsFile SettingsFile::Parse(const std::string& text, const std::string& source) {
    SettingsFile out;
    std::istringstream in(text);
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
        std::string t = Trim(line);
        if (t.empty() || t[0] == '#') continue;
        auto eq = t.find('=');
        std::string where = source + ":" + std::to_string(n) + ": ";
        if (eq == std::string::npos || Trim(t.substr(0, eq)).empty()) {
            out.problems.push_back(where + "expected \"key = value\"");
            continue;
        }
        std::string key = Trim(t.substr(0, eq));
        if (out.values.count(key)) {
            out.problems.push_back(where + "\"" + key + "\" is set again; the first value stays");
            continue;
        }
        out.values.emplace(key, Trim(t.substr(eq + 1)));
    }
    return out;
}

SettingsFile SettingsFile::Read(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) return {};
    std::ostringstream ss;
    ss << in.rdbuf();
    return Parse(ss.str(), file.string());
}

std::optional<std::string> SettingsFile::Get(std::string_view key) const {
    auto it = values.find(key);
    if (it == values.end()) return std::nullopt;
    return it->second;
}

} // namespace util
