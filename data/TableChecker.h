#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace Dovr {

// Checks a folder of table files before it ships: every file reads cleanly, every key the game
// reads exists, balance rows and medal bands cover every score, character identifiers and
// unlock entries are sound, every text exists in both languages, every reminder has a time of
// day, and no divisor is zero. Reads the files directly; the class-wide indexes are untouched.
class TableChecker {
public:
    // One line per problem, naming the file (relative to `dir`) and line where there is one;
    // empty when the tables are fit to ship.
    static std::vector<std::string> Check(const std::filesystem::path& dir);
};

} // namespace Dovr
