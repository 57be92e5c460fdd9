/*
 * Reads a folder of table files without touching the game's indexes and returns the parsed tables
 * with a line of text per problem. Read drives the work: it parses the files in sorted order,
 * merges the rows of each class, then runs one check per subject, and the checks append to a
 * shared problem list. The rows the checks see are pointers into the parsed tables, so those
 * tables must stay alive and unchanged until the last check has run. Medals, characters and pushes
 * also record the text keys they name, which is why the text check has to come after them.
 */
#include "data/TableChecker.h"

#include "data/Balance.h"
#include "data/LocalPush.h"
#include "data/Medal.h"
#include "data/PlayerCharacter.h"
#include "data/RequiredKeys.h"
#include "data/Setting.h"
#include "data/StringForUI.h"
#include "data/TableLoader.h"
#include "data/UserDataSource.h"
#include "engine/render/SpriteLoader.h"
#include "engine/resources/Resources.h"

#include <algorithm>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <sstream>

namespace Dovr {
namespace fs = std::filesystem;

namespace {
using Problems = std::vector<std::string>;
using Assets = decltype(CheckedTables::tables);

// The record belongs to a table in the asset list; this is a view and must not outlive it. The
// location keeps its trailing ": " so a message can be appended directly, and code that quotes it
// mid-sentence cuts those two characters off.
template <class Record> struct Located {
    const Record* record;
    std::string at; // "file:line: "
};
template <class Record> using Rows = std::vector<Located<Record>>;
// Points at elements of a Rows vector, so that vector must not grow, move its elements or die
// while the map is in use. The transparent comparison lets string views and literals be looked up
// without building a string.
template <class Record> using Keyed = std::map<std::string, const Located<Record>*, std::less<>>;

Assets ReadFolder(const fs::path& dir, Problems& problems) {
    Assets assets;
    std::error_code ec;
    std::vector<fs::path> files;
    // The error_code overloads keep a directory that cannot be read from throwing; the walk ends
    // at the first error.
    for (auto it = fs::recursive_directory_iterator(dir, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const fs::path& file = it->path();
        if (it->is_regular_file() &&
            TableLoader::IsTableFile(file.stem().string(), file.extension().string()))
            files.push_back(file);
    }
    // Directory iteration has no defined order. Sorting fixes which of two rows with the same key
    // counts as the first, and keeps the problem list the same from run to run.
    std::sort(files.begin(), files.end());
    const TableReport report = [&](const std::string& problem) { problems.push_back(problem); };
    TableLoader::ReportIgnoredFiles(dir, "", report);
    for (const fs::path& file : files) {
        // Binary mode hands the line breaks to the parser as they are in the file; the parser
        // deals with "\r\n" itself.
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        // Forward slashes on every platform, and relative to the checked folder, so messages do
        // not depend on where the folder lies.
        const std::string source = fs::relative(file, dir, ec).generic_string();
        // A null result adds no table, so later checks see such a file as if it held no rows.
        if (auto asset = TableLoader::Parse(text.str(), source, report))
            assets.push_back(std::move(asset));
    }
    return assets;
}

// All rows of one class in load order, as the index would keep them: first key wins.
template <class Table, class Record>
Rows<Record> Merge(const Assets& assets, std::vector<Record> Table::*list, Problems& problems) {
    Rows<Record> rows;
    std::map<std::string, std::string, std::less<>> firstAt;
    for (const auto& asset : assets) {
        // The asset list mixes all classes; the cast picks out the tables of this one and yields
        // null for the others.
        const auto* table = dynamic_cast<const Table*>(asset.get());
        if (!table) continue;
        const auto& records = table->*list;
        for (std::size_t i = 0; i < records.size(); ++i) {
            // The table's line list runs parallel to its records, entry i for record i, because
            // the builder appends to both together.
            const std::string at = table->source + ":" + std::to_string(table->lines[i]) + ": ";
            const std::string& key = records[i].uid;
            // Rows with an empty or repeated key are reported and left out of the result, so the
            // later checks judge just the rows that take effect and can rely on unique, non-empty
            // keys.
            if (key.empty()) {
                problems.push_back(at + "empty uid; the row is never indexed");
            } else if (auto [it, fresh] = firstAt.emplace(key, at); !fresh) {
                problems.push_back(at + "key \"" + key + "\" already exists (first at " +
                                   it->second.substr(0, it->second.size() - 2) +
                                   "); this row is ignored");
            } else {
                // The address stays good because the record lists are not changed after parsing;
                // moving the asset list moves owning pointers, not the tables.
                rows.push_back({&records[i], at});
            }
        }
    }
    return rows;
}

// Merge has already removed repeated keys, so no row is lost in the emplace. The result refers to
// the argument's elements, so do not pass a temporary.
template <class Record> Keyed<Record> ByKey(const Rows<Record>& rows) {
    Keyed<Record> keyed;
    for (const auto& row : rows)
        keyed.emplace(row.record->uid, &row);
    return keyed;
}

// Both ends are inclusive. They are 64-bit although scores are 32-bit, so that adding one to the
// highest possible score does not overflow.
struct Band {
    std::int64_t min, max;
    std::string at;
};

// The bands must cover every score from 0 up, each score once: where two overlap, the first in
// load order hides part of the other.
void CheckBands(std::vector<Band> bands, std::string_view table, std::string_view lowField,
                Problems& problems) {
    // An inverted band covers nothing and would confuse the sweep below, so it is reported once
    // and dropped; the scores it was meant to cover then show up as a gap.
    std::erase_if(bands, [&](const Band& band) {
        if (band.min <= band.max) return false;
        problems.push_back(band.at + "the lowest score is above the highest");
        return true;
    });
    // The sort is stable so that bands with the same lowest score keep load order, and the later
    // one is reported as lying in the earlier one.
    std::stable_sort(bands.begin(), bands.end(),
                     [](const Band& a, const Band& b) { return a.min < b.min; });
    auto place = [](const Band& band) { return band.at.substr(0, band.at.size() - 2); };
    const std::int64_t top = std::numeric_limits<std::int32_t>::max();
    std::int64_t next = 0;       // lowest score not yet covered
    const Band* reach = nullptr; // the band reaching highest so far
    auto gap = [&](std::int64_t to) {
        problems.push_back(std::string(table) + ": no row covers the scores " +
                           std::to_string(next) + " to " + std::to_string(to) +
                           (reach ? " (after " + place(*reach) + ")" : ""));
    };
    // Sweeps upwards, comparing each band with the highest reach so far. With 0-10, 5-8 and 12-20,
    // the second is reported as an overlap because 5 <= 10, the reach stays at 10, and the third
    // leaves a gap from 11 to 11.
    for (const Band& band : bands) {
        if (reach && band.min <= reach->max)
            problems.push_back(band.at + "field \"" + std::string(lowField) + "\" " +
                               std::to_string(band.min) + " lies in the band of " + place(*reach) +
                               " (" + std::to_string(reach->min) + " to " +
                               std::to_string(reach->max) + "); score bands must not overlap");
        else if (band.min > next)
            gap(band.min - 1);
        // A band nested inside an earlier one must not pull the reach back down, so the reach
        // changes just when the new end is higher. The pointer is valid because the vector is no
        // longer modified.
        if (!reach || band.max > reach->max) reach = &band;
        next = reach->max + 1;
    }
    // Without any band the next uncovered score is still 0, so the whole range is reported as one
    // gap.
    if (next <= top) gap(top);
}

void CheckSettings(const Keyed<Setting>& settings, Problems& problems) {
    for (std::string_view key : RequiredSettingKeys) {
        if (!settings.contains(key))
            problems.push_back("SettingData: setting \"" + std::string(key) + "\" is missing");
    }
    // Each value's own range is checked as the rows are read; what is left is the pairs.
    for (auto [low, high] : {std::pair{"Object_size_min", "Object_size_max"},
                             std::pair{"Object_size_min_hard", "Object_size_max_hard"}}) {
        // Both ends are needed for a comparison, so a pair with a missing side is passed over.
        // Equal values are accepted.
        auto lo = settings.find(low), hi = settings.find(high);
        if (lo == settings.end() || hi == settings.end()) continue;
        if (lo->second->record->value > hi->second->record->value)
            problems.push_back(lo->second->at + "arc length \"" + low + "\" is above \"" + high +
                               "\"");
    }
}

template <class Mode>
void CheckBalance(const Rows<Mode>& rows, std::string_view table, const Keyed<Setting>& settings,
                  Problems& problems) {
    std::vector<Band> bands;
    std::set<std::string> reported;
    for (const auto& [row, at] : rows) {
        bands.push_back({row->score_min, row->score_max, at});
        // Levels count from 0 up to and including the row's rotation_speed, so a row with 2 needs
        // the settings for levels 0, 1 and 2.
        for (int level = 0; level <= row->rotation_speed; ++level) {
            const std::string key = Mode::RotationSpeedKey(level);
            // The insert runs just for a missing key, so each one is reported a single time, at
            // the first row that needs it.
            if (!settings.contains(key) && reported.insert(key).second)
                problems.push_back(at + "the row can draw rotation level " + std::to_string(level) +
                                   " but setting \"" + key + "\" is missing");
        }
    }
    CheckBands(std::move(bands), table, "score_min", problems);
}

// A key some code or table names, and who names it.
struct TextUse {
    std::string key;
    // Completes the words "used by" in the missing-key message, so it holds either a location with
    // a field name or a short phrase.
    std::string by;
};

// A picture the game loads by resource path: one of the sprite files under `assets`.
bool PictureExists(const fs::path& assets, std::string_view path) {
    std::error_code ec;
    // The extension is appended to the path's text, not swapped in, so a dot already in the name
    // survives. One matching file is enough.
    return std::any_of(std::begin(eng::PictureExtensions), std::end(eng::PictureExtensions),
                       [&](std::string_view extension) {
                           return fs::is_regular_file(
                               assets / (std::string(path) + std::string(extension)), ec);
                       });
}

template <class Row>
void CheckMedals(const Rows<Row>& rows, std::string_view table, const fs::path& assets,
                 std::vector<TextUse>& uses, Problems& problems) {
    std::vector<Band> bands;
    for (const auto& [row, at] : rows) {
        bands.push_back({row->minScore, row->maxScore, at});
        // Grade 0 is the one grade that may go without a speech key.
        if (row->grade != 0 && row->speech.empty())
            problems.push_back(at + "a band with a grade needs a \"speech\" key");
        if (!row->speech.empty()) uses.push_back({row->speech, at + "speech"});
        if (row->path.empty()) continue;
        // This test comes before the disk lookup because joining an absolute path onto a folder
        // discards the folder, and the lookup would then search outside it. An empty path is
        // allowed and was skipped above.
        if (!eng::Resources::IsResourcePath(row->path))
            problems.push_back(at + "field \"path\": \"" + row->path +
                               "\" is no resource path (relative, inside the asset folder)");
        else if (!PictureExists(assets, row->path))
            problems.push_back(at + "field \"path\": no picture \"" + row->path +
                               "\" in the asset folder " + assets.generic_string());
    }
    CheckBands(std::move(bands), table, "minScore", problems);
}

// Accepts "0", "7" and "12"; rejects "", "07", "-1" and anything of ten digits or more. At most
// nine digits keeps the later std::stol within even a 32-bit long.
bool IsPlainIndex(const std::string& uid) {
    return !uid.empty() &&
           std::all_of(uid.begin(), uid.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
           (uid == "0" || uid.front() != '0') && uid.size() < 10;
}

void CheckCharacters(const Rows<PlayerCharacter>& rows, std::vector<TextUse>& uses,
                     Problems& problems) {
    if (rows.empty()) {
        problems.push_back("PlayerCharacterData: no characters");
        return;
    }
    std::set<long> ids;
    for (const auto& [row, at] : rows) {
        if (!IsPlainIndex(row->uid)) {
            problems.push_back(at + "character uid \"" + row->uid +
                               "\" is not an index written in decimal");
            // Without a usable index the row's other fields are not checked, and its number does
            // not enter the set.
            continue;
        }
        ids.insert(std::stol(row->uid));
        if (row->uid == "0" && !row->userdata.empty())
            problems.push_back(at + "character \"0\" is never unlocked by play, so its "
                                    "\"userdata\" must be empty (always available)");
        // Both entries may be empty; a non-empty one must be a name UserDataSource knows.
        for (auto [field, entry] : {std::pair{"userdata", &row->userdata},
                                    std::pair{"unlockcondition", &row->unlockcondition}}) {
            if (!entry->empty() && !UserDataSource::IsEntryName(*entry))
                problems.push_back(at + "\"" + field + "\" \"" + *entry +
                                   "\" names no user-data entry");
        }
        for (auto [field, value] :
             {std::pair{"path", &row->path}, std::pair{"aniprefix", &row->aniprefix},
              std::pair{"iconpath", &row->iconpath}, std::pair{"name", &row->name}}) {
            if (value->empty()) problems.push_back(at + "\"" + field + "\" is empty");
        }
        if (!row->name.empty()) uses.push_back({row->name, at + "name"});
    }
    // With n rows and unique keys, the identifiers must be exactly 0 to n-1. Rows "0", "1" and "3"
    // give a report for "2". A row with a malformed uid still counts towards n, so it usually
    // brings a missing number with it.
    for (long id = 0; id < static_cast<long>(rows.size()); ++id) {
        if (!ids.contains(id))
            problems.push_back("PlayerCharacterData: character \"" + std::to_string(id) +
                               "\" is missing; identifiers must run from \"0\" without gaps");
    }
}

void CheckPushes(const Rows<LocalPush>& rows, const Keyed<StringForUI>& strings,
                 std::vector<TextUse>& uses, Problems& problems) {
    for (const auto& [row, at] : rows) {
        // The digits are split by hundreds: 93015 gives minute 930 % 100 = 30 and second 15, while
        // 97000 gives minute 70 and is reported.
        const std::int32_t t = row->fireTime;
        if ((t / 100) % 100 > 59 || t % 100 > 59)
            problems.push_back(at + "\"fireTime\" " + std::to_string(t) +
                               " is not a time of day HHMMSS");
        // A message is a key when the table has it; a "str." text that is not one is a typo.
        if (strings.contains(row->message) || row->message.starts_with("str."))
            uses.push_back({row->message, at + "message"});
        else if (row->message.empty())
            problems.push_back(at + "\"message\" is empty");
    }
}

void CheckTexts(const Rows<StringForUI>& rows, const Keyed<StringForUI>& strings,
                const std::vector<TextUse>& uses, Problems& problems) {
    for (const auto& [row, at] : rows) {
        if (row->english.empty())
            problems.push_back(at + "key \"" + row->uid + "\" has no English text");
        if (row->korean.empty())
            problems.push_back(at + "key \"" + row->uid + "\" has no Korean text");
    }
    std::set<std::string> reported;
    // A key that several places name is reported once, with the first user in the order the uses
    // were collected.
    for (const auto& [key, by] : uses) {
        if (!strings.contains(key) && reported.insert(key).second)
            problems.push_back("StringForUIData: key \"" + key + "\" is missing (used by " + by +
                               ")");
    }
}
} // namespace

fs::path TableChecker::AssetFolderOf(const fs::path& dir) {
    // Works on the text of the path alone, so the folder need not exist.
    fs::path at = dir.lexically_normal();
    if (!at.has_filename()) at = at.parent_path(); // a trailing separator
    const fs::path folder(TableLoader::Folder);
    // Compares the folder's components from last to first, stripping one from the path for each
    // match. If Folder were "a/b", then "root/a/b" would give "root"; the first mismatch returns
    // the argument unchanged.
    for (auto part = folder.end(); part != folder.begin();) {
        if (at.filename() != *--part) return dir;
        at = at.parent_path();
    }
    // Nothing is left when the path was exactly the table folder, which means the assets lie in
    // the current directory.
    return at.empty() ? fs::path(".") : at;
}

std::vector<std::string> TableChecker::Check(const fs::path& dir) {
    return Check(dir, AssetFolderOf(dir));
}

std::vector<std::string> TableChecker::Check(const fs::path& dir, const fs::path& assets) {
    return Read(dir, assets).problems;
}

CheckedTables TableChecker::Read(const fs::path& dir, const fs::path& assets) {
    std::error_code ec;
    // A missing folder ends the check with this single problem, instead of a long list of missing
    // keys.
    if (!fs::is_directory(dir, ec)) return {{}, {dir.string() + ": no such folder"}};
    Problems problems;
    Assets tables = ReadFolder(dir, problems);

    // Merging reports repeated and empty keys as it goes, so merge each class just once or those
    // problems appear twice.
    const auto settingRows = Merge(tables, &SettingData::settings, problems);
    const auto balances = Merge(tables, &BalanceData::balances, problems);
    const auto hardBalances = Merge(tables, &BalanceForHardData::balanceForHards, problems);
    const auto medals = Merge(tables, &MedalData::medals, problems);
    const auto hardMedals = Merge(tables, &MedalForHardData::medalForHards, problems);
    const auto characters = Merge(tables, &PlayerCharacterData::playerCharacters, problems);
    const auto stringRows = Merge(tables, &StringForUIData::stringForUIs, problems);
    const auto pushes = Merge(tables, &LocalPushData::localPushs, problems);
    // These maps point into the row vectors above, which therefore stay as named locals until the
    // checks are done.
    const auto settings = ByKey(settingRows);
    const auto strings = ByKey(stringRows);

    std::vector<TextUse> uses;
    // Added first, so a missing key that the code and a table both name is blamed on the code and
    // layouts.
    for (std::string_view key : RequiredStringKeys)
        uses.push_back({std::string(key), "the game's code and layouts"});

    CheckSettings(settings, problems);
    CheckBalance(balances, "BalanceData", settings, problems);
    CheckBalance(hardBalances, "BalanceForHardData", settings, problems);
    CheckMedals(medals, "MedalData", assets, uses, problems);
    CheckMedals(hardMedals, "MedalForHardData", assets, uses, problems);
    CheckCharacters(characters, uses, problems);
    CheckPushes(pushes, strings, uses, problems);
    // Must stay after the checks that add to the uses, or the keys they name would go unchecked.
    CheckTexts(stringRows, strings, uses, problems);
    return {std::move(tables), std::move(problems)};
}

} // namespace Dovr
