#pragma once

#include "data/ScriptableObjInit.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Dovr {

// A folder's tables as the checker read them, and what it found.
struct CheckedTables {
    std::vector<std::unique_ptr<ScriptableObjInit>> tables; // in the order the game loads them
    std::vector<std::string> problems;
};

// Checks a folder of table files before it ships: every file reads cleanly, every key the game
// reads exists, every number lies in the range the game can play (ValueRanges.h), balance rows
// and medal bands cover every score, character identifiers and unlock entries are sound, every
// text exists in both languages and every reminder has a time of day. Reads the files directly;
// the class-wide indexes are untouched.
class TableChecker {
public:
    // One line per problem, naming the file (relative to `dir`) and line where there is one;
    // empty when the tables are fit to ship. The pictures rows name are looked up in `assets`.
    static std::vector<std::string> Check(const std::filesystem::path& dir,
                                          const std::filesystem::path& assets);
    // The same, with the pictures looked up in AssetFolderOf(dir).
    static std::vector<std::string> Check(const std::filesystem::path& dir);
    // Check's work, keeping the tables that parsed for a caller that goes on to use them (never
    // loaded into the class-wide indexes).
    static CheckedTables Read(const std::filesystem::path& dir,
                              const std::filesystem::path& assets);

    // The asset folder the game would load `dir` from ("<assets>/" + TableLoader::Folder); a
    // folder elsewhere is taken to hold its pictures itself.
    static std::filesystem::path AssetFolderOf(const std::filesystem::path& dir);
};

} // namespace Dovr
