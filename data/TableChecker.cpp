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
using Assets = std::vector<std::unique_ptr<ScriptableObjInit>>;

template <class Record> struct Located {
    const Record* record;
    std::string at; // "file:line: "
};
template <class Record> using Rows = std::vector<Located<Record>>;
template <class Record> using Keyed = std::map<std::string, const Located<Record>*, std::less<>>;

Assets ReadFolder(const fs::path& dir, Problems& problems) {
    Assets assets;
    std::error_code ec;
    std::vector<fs::path> files;
    for (auto it = fs::recursive_directory_iterator(dir, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const fs::path& file = it->path();
        if (it->is_regular_file() &&
            TableLoader::IsTableFile(file.stem().string(), file.extension().string()))
            files.push_back(file);
    }
    std::sort(files.begin(), files.end());
    const TableReport report = [&](const std::string& problem) { problems.push_back(problem); };
    TableLoader::ReportIgnoredFiles(dir, "", report);
    for (const fs::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        const std::string source = fs::relative(file, dir, ec).generic_string();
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
        const auto* table = dynamic_cast<const Table*>(asset.get());
        if (!table) continue;
        const auto& records = table->*list;
        for (std::size_t i = 0; i < records.size(); ++i) {
            const std::string at = table->source + ":" + std::to_string(table->lines[i]) + ": ";
            const std::string& key = records[i].uid;
            if (key.empty()) {
                problems.push_back(at + "empty uid; the row is never indexed");
            } else if (auto [it, fresh] = firstAt.emplace(key, at); !fresh) {
                problems.push_back(at + "key \"" + key + "\" already exists (first at " +
                                   it->second.substr(0, it->second.size() - 2) +
                                   "); this row is ignored");
            } else {
                rows.push_back({&records[i], at});
            }
        }
    }
    return rows;
}

template <class Record> Keyed<Record> ByKey(const Rows<Record>& rows) {
    Keyed<Record> keyed;
    for (const auto& row : rows)
        keyed.emplace(row.record->uid, &row);
    return keyed;
}

struct Band {
    std::int64_t min, max;
    std::string at;
};

// The bands must cover every score from 0 up; overlaps are allowed (the first row wins).
void CheckCoverage(std::vector<Band> bands, std::string_view table, Problems& problems) {
    std::erase_if(bands, [&](const Band& band) {
        if (band.min <= band.max) return false;
        problems.push_back(band.at + "the lowest score is above the highest");
        return true;
    });
    std::sort(bands.begin(), bands.end(),
              [](const Band& a, const Band& b) { return a.min < b.min; });
    const std::int64_t top = std::numeric_limits<std::int32_t>::max();
    std::int64_t next = 0; // lowest score not yet covered
    std::string after;
    auto gap = [&](std::int64_t to) {
        problems.push_back(std::string(table) + ": no row covers the scores " +
                           std::to_string(next) + " to " + std::to_string(to) +
                           (after.empty() ? "" : " (after " + after + ")"));
    };
    for (const Band& band : bands) {
        if (band.max < next) continue;
        if (band.min > next) gap(band.min - 1);
        next = band.max + 1;
        after = band.at.substr(0, band.at.size() - 2);
    }
    if (next <= top) gap(top);
}

void CheckPercent(const std::string& at, std::string_view field, std::int32_t value,
                  Problems& problems) {
    if (value < 0 || value > 100)
        problems.push_back(at + "\"" + std::string(field) + "\" is " + std::to_string(value) +
                           ", not a percentage from 0 to 100");
}

struct SettingRule {
    std::string_view key;
    float lowest;
    bool inclusive;
    std::string_view why;
};

// Settings that divide, scale or time something and so must stay above a floor.
constexpr SettingRule SettingFloors[] = {
    {"Return_Speed", 0, false, "the bounce back never moves"},
    {"Fever_time", 0, false, "the fever gauge divides by it"},
    {"Fever_gauge_max", 0, false, "the fever gauge divides by it"},
    {"familyshark_appearance_interval", 1, true, "the cheer-up sharks divide the score by it"},
    {"Circle_size_small", 0, false, "ring collision divides by the ring radius"},
    {"Circle_size_mid", 0, false, "ring collision divides by the ring radius"},
    {"Circle_size_large", 0, false, "ring collision divides by the ring radius"},
    {"Gap_Between_Obstacles", 0, false, "obstacles would stack on each other"},
    {"Die_time_stop", 0, false, "the waiting limit would end every wait at once"},
    {"Die_time_stop_hard", 0, false, "the waiting limit would end every wait at once"},
};

void CheckSettings(const Keyed<Setting>& settings, Problems& problems) {
    for (std::string_view key : RequiredSettingKeys) {
        if (!settings.contains(key))
            problems.push_back("SettingData: setting \"" + std::string(key) + "\" is missing");
    }
    for (const SettingRule& rule : SettingFloors) {
        auto it = settings.find(rule.key);
        if (it == settings.end()) continue;
        const float value = it->second->record->value;
        if (rule.inclusive ? value >= rule.lowest : value > rule.lowest) continue;
        std::ostringstream text;
        text << it->second->at << "\"" << rule.key << "\" is " << value << " but must be "
             << (rule.inclusive ? "at least " : "above ") << rule.lowest << ": " << rule.why;
        problems.push_back(text.str());
    }
    for (auto [low, high] : {std::pair{"Object_size_min", "Object_size_max"},
                             std::pair{"Object_size_min_hard", "Object_size_max_hard"}}) {
        auto lo = settings.find(low), hi = settings.find(high);
        if (lo == settings.end() || hi == settings.end()) continue;
        const float a = lo->second->record->value, b = hi->second->record->value;
        if (a <= 0 || a > b || b > 360)
            problems.push_back(lo->second->at + "arc lengths \"" + low + "\" .. \"" + high +
                               "\" must satisfy 0 < min <= max <= 360 degrees");
    }
    for (std::string_view key : {"Star_appar_chance", "Shark_appar_chance"}) {
        if (auto it = settings.find(key); it != settings.end()) {
            const float v = it->second->record->value;
            if (v < 0 || v > 100)
                problems.push_back(it->second->at + "\"" + std::string(key) +
                                   "\" must be a percentage from 0 to 100");
        }
    }
}

template <class Mode>
void CheckBalance(const Rows<Mode>& rows, std::string_view table, const Keyed<Setting>& settings,
                  Problems& problems) {
    std::vector<Band> bands;
    std::set<std::string> reported;
    for (const auto& [row, at] : rows) {
        bands.push_back({row->score_min, row->score_max, at});
        for (auto [field, value] : {std::pair{"prob_s", row->prob_s},
                                    {"prob_m", row->prob_m},
                                    {"prob_l", row->prob_l},
                                    {"prob_twice", row->prob_twice},
                                    {"prob_2layer", row->prob_2layer},
                                    {"thorn_prob", row->thorn_prob},
                                    {"rotation_dir1", row->rotation_dir1},
                                    {"rotation_dir2", row->rotation_dir2}})
            CheckPercent(at, field, value, problems);
        if (row->rotation_speed < 0) {
            problems.push_back(at + "\"rotation_speed\" must be a level of 0 or more");
            continue;
        }
        for (int level = 0; level <= row->rotation_speed; ++level) {
            const std::string key = Mode::RotationSpeedKey(level);
            if (!settings.contains(key) && reported.insert(key).second)
                problems.push_back(at + "the row can draw rotation level " + std::to_string(level) +
                                   " but setting \"" + key + "\" is missing");
        }
    }
    CheckCoverage(std::move(bands), table, problems);
}

// A key some code or table names, and who names it.
struct TextUse {
    std::string key;
    std::string by;
};

template <class Row>
void CheckMedals(const Rows<Row>& rows, std::string_view table, std::vector<TextUse>& uses,
                 Problems& problems) {
    std::vector<Band> bands;
    for (const auto& [row, at] : rows) {
        bands.push_back({row->minScore, row->maxScore, at});
        if (row->grade < 0) problems.push_back(at + "\"grade\" must not be negative");
        if (row->grade != 0 && row->speech.empty())
            problems.push_back(at + "a band with a grade needs a \"speech\" key");
        if (!row->speech.empty()) uses.push_back({row->speech, at + "speech"});
    }
    CheckCoverage(std::move(bands), table, problems);
}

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
            continue;
        }
        ids.insert(std::stol(row->uid));
        if (row->uid == "0" && !row->userdata.empty())
            problems.push_back(at + "character \"0\" is never unlocked by play, so its "
                                    "\"userdata\" must be empty (always available)");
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
    for (long id = 0; id < static_cast<long>(rows.size()); ++id) {
        if (!ids.contains(id))
            problems.push_back("PlayerCharacterData: character \"" + std::to_string(id) +
                               "\" is missing; identifiers must run from \"0\" without gaps");
    }
}

void CheckPushes(const Rows<LocalPush>& rows, const Keyed<StringForUI>& strings,
                 std::vector<TextUse>& uses, Problems& problems) {
    for (const auto& [row, at] : rows) {
        const std::int32_t t = row->fireTime;
        if (t < 0 || t > 235959 || (t / 100) % 100 > 59 || t % 100 > 59)
            problems.push_back(at + "\"fireTime\" " + std::to_string(t) +
                               " is not a time of day HHMMSS");
        if (row->fireDay < 0) problems.push_back(at + "\"fireDay\" must not be negative");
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
    for (const auto& [key, by] : uses) {
        if (!strings.contains(key) && reported.insert(key).second)
            problems.push_back("StringForUIData: key \"" + key + "\" is missing (used by " + by +
                               ")");
    }
}
} // namespace

std::vector<std::string> TableChecker::Check(const fs::path& dir) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return {dir.string() + ": no such folder"};
    Problems problems;
    const Assets assets = ReadFolder(dir, problems);

    const auto settingRows = Merge(assets, &SettingData::settings, problems);
    const auto balances = Merge(assets, &BalanceData::balances, problems);
    const auto hardBalances = Merge(assets, &BalanceForHardData::balanceForHards, problems);
    const auto medals = Merge(assets, &MedalData::medals, problems);
    const auto hardMedals = Merge(assets, &MedalForHardData::medalForHards, problems);
    const auto characters = Merge(assets, &PlayerCharacterData::playerCharacters, problems);
    const auto stringRows = Merge(assets, &StringForUIData::stringForUIs, problems);
    const auto pushes = Merge(assets, &LocalPushData::localPushs, problems);
    const auto settings = ByKey(settingRows);
    const auto strings = ByKey(stringRows);

    std::vector<TextUse> uses;
    for (std::string_view key : RequiredStringKeys)
        uses.push_back({std::string(key), "the game's code and layouts"});

    CheckSettings(settings, problems);
    CheckBalance(balances, "BalanceData", settings, problems);
    CheckBalance(hardBalances, "BalanceForHardData", settings, problems);
    CheckMedals(medals, "MedalData", uses, problems);
    CheckMedals(hardMedals, "MedalForHardData", uses, problems);
    CheckCharacters(characters, uses, problems);
    CheckPushes(pushes, strings, uses, problems);
    CheckTexts(stringRows, strings, uses, problems);
    return problems;
}

} // namespace Dovr
