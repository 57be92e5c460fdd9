#include "data/TableChecker.h"

#include "TableFixture.h"
#include "data/Setting.h"

#include <algorithm>
#include <optional>
#include <sstream>

using Dovr::TableChecker;
namespace fs = std::filesystem;

namespace {
fs::path ShippedTables() {
    return eng::Resources::Root() / Dovr::TableLoader::Folder;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& line : lines)
        out += "\n  " + line;
    return out;
}

std::vector<std::string> ReadLines(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The number of the first line of `file` that starts with `prefix`.
int LineOf(const fs::path& file, const std::string& prefix) {
    const auto lines = ReadLines(file);
    auto it = std::find_if(lines.begin(), lines.end(),
                           [&](const std::string& l) { return l.starts_with(prefix); });
    return it == lines.end() ? 0 : static_cast<int>(it - lines.begin()) + 1;
}

// One broken copy: the first line of `file` starting with `match` is replaced (or removed when
// `replacement` is none; appended when `match` is empty). Some problem must contain `expect`,
// where "{line}" stands for the number of the line of `lineFile` (default: `file`) that starts
// with `lineOf` (default: the changed line).
struct Breakage {
    const char* name;
    const char* file;
    const char* match;
    std::optional<std::string> replacement;
    const char* expect;
    const char* lineOf = nullptr;
    const char* lineFile = nullptr;
};

const Breakage Breakages[] = {
    {"MissingSetting", "Setting.tsv", "Fever_gauge_max\t", std::nullopt,
     "SettingData: setting \"Fever_gauge_max\" is missing"},
    {"ZeroReturnSpeed", "Setting.tsv", "Return_Speed\t", "Return_Speed\t0",
     "Setting.tsv:{line}: \"Return_Speed\" is 0 but must be above 0"},
    {"ZeroSharkInterval", "Setting.tsv", "familyshark_appearance_interval\t",
     "familyshark_appearance_interval\t0",
     "Setting.tsv:{line}: \"familyshark_appearance_interval\" is 0 but must be at least 1"},
    {"UnreadableSetting", "Setting.tsv", "Fever_time\t", "Fever_time\tfive",
     "Setting.tsv:{line}: field \"value\": \"five\" is not a number"},
    {"DuplicateSetting", "Setting.tsv", "", "Gap_Between_Obstacles\t1",
     "key \"Gap_Between_Obstacles\" already exists (first at Setting.tsv:{line})",
     "Gap_Between_Obstacles\t"},
    {"MissingRotationLevel", "Setting.tsv", "Rotation_Speed_setting7\t", std::nullopt,
     "Balance.tsv:{line}: the row can draw rotation level 7 but setting "
     "\"Rotation_Speed_setting7\" is missing",
     "n10\t", "Balance.tsv"},
    {"MissingHardRotationLevel", "Setting.tsv", "Rotation_Speed_setting0_hard\t", std::nullopt,
     "BalanceForHard.tsv:{line}: the row can draw rotation level 0 but setting "
     "\"Rotation_Speed_setting0_hard\" is missing",
     "h01\t", "BalanceForHard.tsv"},
    {"BalanceGap", "Balance.tsv", "n03\t", std::nullopt,
     "BalanceData: no row covers the scores 15 to 29 (after Balance.tsv:{line})", "n02\t"},
    {"BalanceTopGap", "BalanceForHard.tsv", "h08\t",
     "h08\t220\t1000\t55\t35\t10\t8\t75\t70\t28\t50\t50",
     "BalanceForHardData: no row covers the scores 1001 to 2147483647"},
    {"BalancePercent", "Balance.tsv", "n01\t", "n01\t0\t4\t0\t20\t80\t0\t0\t0\t0\t101\t0",
     "Balance.tsv:{line}: \"rotation_dir1\" is 101, not a percentage from 0 to 100"},
    {"MedalGap", "Medal.tsv", "m2\t", std::nullopt, "MedalData: no row covers the scores 30 to 59"},
    {"MedalMissingSpeechText", "Medal.tsv", "m1\t",
     "m1\t10\t29\t70\tstr.medal.tin\tMedal/medal_bronze",
     "StringForUIData: key \"str.medal.tin\" is missing (used by Medal.tsv:{line}: speech)"},
    {"UnknownUnlockEntry", "PlayerCharacter.tsv", "2\t",
     "2\tCharacter/shark_patch\tSkin9\tpatch\tReviveCount\t10\tCharacter/icon_patch\tstr.char.2",
     "PlayerCharacter.tsv:{line}: \"userdata\" \"Skin9\" names no user-data entry"},
    {"CharacterIdentifierGap", "PlayerCharacter.tsv", "2\t",
     "5\tCharacter/shark_patch\tSkin2\tpatch\tReviveCount\t10\tCharacter/icon_patch\tstr.char.2",
     "PlayerCharacterData: character \"2\" is missing"},
    {"FirstCharacterLocked", "PlayerCharacter.tsv", "0\t",
     "0\tCharacter/shark_reefy\tSkin1\treefy\t\t0\tCharacter/icon_reefy\tstr.char.0",
     "PlayerCharacter.tsv:{line}: character \"0\" is never unlocked by play"},
    {"CharacterNameMissing", "StringForUI.tsv", "str.char.3\t", std::nullopt,
     "StringForUIData: key \"str.char.3\" is missing (used by PlayerCharacter.tsv:{line}: name)",
     "3\t", "PlayerCharacter.tsv"},
    {"RequiredTextMissing", "StringForUI.tsv", "str.crazy.open\t", std::nullopt,
     "StringForUIData: key \"str.crazy.open\" is missing (used by the game's code and layouts)"},
    {"UntranslatedText", "StringForUI.tsv", "str.quit\t", "str.quit\t\tQuit the game?",
     "StringForUI.tsv:{line}: key \"str.quit\" has no Korean text"},
    {"PushTimeOfDay", "LocalPush.tsv", "push_3days\t", "push_3days\t3\t246000\tstr.push.3days",
     "LocalPush.tsv:{line}: \"fireTime\" 246000 is not a time of day HHMMSS"},
    {"PushMessageKeyTypo", "LocalPush.tsv", "push_week\t", "push_week\t7\t120000\tstr.push.wek",
     "StringForUIData: key \"str.push.wek\" is missing (used by LocalPush.tsv:{line}: message)"},
};

void PrintTo(const Breakage& b, std::ostream* os) {
    *os << b.name;
}

class BrokenShippedTables : public testing::TestWithParam<Breakage> {};

TEST_P(BrokenShippedTables, FailNamingTheLine) {
    const Breakage& b = GetParam();
    data_tests::TempDir copy;
    fs::copy(ShippedTables(), copy.path(), fs::copy_options::recursive);
    auto lines = ReadLines(copy.path() / b.file);
    int changed = static_cast<int>(lines.size()) + 1;
    if (*b.match) {
        auto it = std::find_if(lines.begin(), lines.end(),
                               [&](const std::string& l) { return l.starts_with(b.match); });
        ASSERT_NE(it, lines.end()) << "no line starts with " << b.match;
        changed = static_cast<int>(it - lines.begin()) + 1;
        if (b.replacement)
            *it = *b.replacement;
        else
            lines.erase(it);
    } else {
        lines.push_back(*b.replacement);
    }
    std::ostringstream text;
    for (const auto& line : lines)
        text << line << "\n";
    copy.Write(b.file, text.str());

    std::string expect = b.expect;
    if (auto at = expect.find("{line}"); at != std::string::npos) {
        const int line =
            b.lineOf ? LineOf(copy.path() / (b.lineFile ? b.lineFile : b.file), b.lineOf) : changed;
        expect.replace(at, 6, std::to_string(line));
    }
    const auto problems = TableChecker::Check(copy.path());
    EXPECT_TRUE(
        std::any_of(problems.begin(), problems.end(),
                    [&](const std::string& p) { return p.find(expect) != std::string::npos; }))
        << "expected: " << expect << "\ngot:" << Joined(problems);
}

INSTANTIATE_TEST_SUITE_P(Cases, BrokenShippedTables, testing::ValuesIn(Breakages),
                         [](const auto& info) { return std::string(info.param.name); });
} // namespace

TEST(TableChecker, TheShippedTablesPassWithoutTouchingTheIndexes) {
    Dovr::TableLoader::ClearForTests();
    const auto problems = TableChecker::Check(ShippedTables());
    EXPECT_TRUE(problems.empty()) << Joined(problems);
    EXPECT_EQ(Dovr::SettingData::Get("Return_Speed"), nullptr);
}

TEST(TableChecker, SkipsMetaFilesAndReportsAMissingFolder) {
    data_tests::TempDir copy;
    fs::copy(ShippedTables(), copy.path(), fs::copy_options::recursive);
    copy.Write("Draft_meta.tsv", "#table SettingData\nuid\tvalue\nReturn_Speed\t0\n");
    EXPECT_TRUE(TableChecker::Check(copy.path()).empty());

    const auto problems = TableChecker::Check(copy.path() / "absent");
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("no such folder"), std::string::npos);
}
