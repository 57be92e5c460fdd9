/*
 * Checks that the table checker accepts the shipped tables and reports a precise problem for each
 * kind of damage. A parameterized test copies the shipped tables into a temporary asset folder,
 * changes one line, runs the check on the copy and looks for the expected message. The list of
 * breakages is the data for it, and line numbers in the messages are worked out from the changed
 * files, so that the shipped tables can grow without edits here. The remaining tests cover how the
 * asset folder is found, that checking fills no index, and which files are skipped.
 */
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

// The shipped tables in an asset folder of their own, with the pictures they name.
class ShippedCopy {
public:
    // The table folder is nested, and a recursive copy does not create missing parents, so the
    // path is made first. The pictures must lie in the same asset folder because the checker looks
    // up medal paths from there. Without them the untouched copy would already report problems.
    ShippedCopy() {
        fs::create_directories(tables());
        fs::copy(ShippedTables(), tables(), fs::copy_options::recursive);
        fs::copy(eng::Resources::Root() / "Medal", _assets.path() / "Medal",
                 fs::copy_options::recursive);
    }
    fs::path tables() const { return _assets.path() / Dovr::TableLoader::Folder; }
    // Replaces a copied table or adds a new one, always inside the temporary folder, so the
    // shipped files stay as they are.
    void Write(const std::string& file, const std::string& text) const {
        _assets.Write(fs::path(Dovr::TableLoader::Folder) / file, text);
    }

private:
    data_tests::TempDir _assets;
};

// Puts each problem on a line of its own for a failure message, and gives an empty string for an
// empty list.
std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& line : lines)
        out += "\n  " + line;
    return out;
}

// Line endings are not translated, and the newline that closes the file adds no empty line, so the
// index of an entry plus one is its line number.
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
    // Line numbers start at 1, which leaves 0 to mean that no line has the prefix.
    return it == lines.end() ? 0 : static_cast<int>(it - lines.begin()) + 1;
}

// One broken copy: the first line of `file` starting with `match` is replaced (or removed when
// `replacement` is none; appended when `match` is empty). Some problem must contain `expect`,
// where "{line}" stands for the number of the line of `lineFile` (default: `file`) that starts
// with `lineOf` (default: the changed line), and "{changed}" for the changed line.
struct Breakage {
    // Also becomes the last part of the test's name, so it must be unique and made of letters,
    // digits or underscores.
    const char* name;
    const char* file;
    // The first match counts. Ending it with a tab closes the first cell, so that
    // "Rotation_Speed_setting7" does not pick up "Rotation_Speed_setting7_hard".
    const char* match;
    // Must hold a value when match is empty, because the appended line is taken from it without a
    // check. A replacement is the whole line, with every column in order.
    std::optional<std::string> replacement;
    // Compared as a part of a problem, so it may stop early, for instance at the bracket that
    // opens an explanation. Each placeholder is filled in once.
    const char* expect;
    // Needed when the problem is reported at another row than the changed one. Removing n03 leaves
    // a gap that is reported after n02, so that case names "n02\t".
    const char* lineOf = nullptr;
    // Needed when that row is in another table. Removing a rotation speed from Setting.tsv is
    // reported at row n10 of Balance.tsv, which can draw that level.
    const char* lineFile = nullptr;
};

// A new case needs only an entry here. Values are chosen to break one rule: a score band starting
// at 25 beside one that ends at 29 overlaps, and removing the band 30 to 59 leaves exactly that
// gap. For numbers out of range the message also gives the value read instead, the nearest limit,
// such as 100 for 2147483647 in a range of 1 to 100. Entries that depend on neighbouring rows or
// on limits of the shipped tables must be adjusted when those change.
const Breakage Breakages[] = {
    {"MissingSetting", "Setting.tsv", "Fever_gauge_max\t", std::nullopt,
     "SettingData: setting \"Fever_gauge_max\" is missing"},
    // Every number outside what the game can play, one of each kind: the message names the
    // row, the key or column, the value as written and the value the game reads instead.
    {"GapBeyondTheScreen", "Setting.tsv", "Gap_Between_Obstacles\t", "Gap_Between_Obstacles\t1e30",
     "Setting.tsv:{line}: setting \"Gap_Between_Obstacles\" is 1e30, outside 300 to 600 ("},
    {"DropWorthTheLargestInt", "Setting.tsv", "Score_drop\t", "Score_drop\t2147483647",
     "Setting.tsv:{line}: setting \"Score_drop\" is 2147483647, outside 1 to 100 (points for "
     "one item); read as 100"},
    {"ZeroReturnSpeed", "Setting.tsv", "Return_Speed\t", "Return_Speed\t0",
     "Setting.tsv:{line}: setting \"Return_Speed\" is 0, outside 100 to 3600 ("},
    {"ZeroSharkInterval", "Setting.tsv", "familyshark_appearance_interval\t",
     "familyshark_appearance_interval\t0",
     "Setting.tsv:{line}: setting \"familyshark_appearance_interval\" is 0, outside 1 to 10000 "
     "(points between cheering sharks; the score is divided by it); read as 1"},
    {"RingScaleTooSmall", "Setting.tsv", "Circle_size_small\t", "Circle_size_small\t0.01",
     "Setting.tsv:{line}: setting \"Circle_size_small\" is 0.01, outside 0.5 to 1.2 ("},
    {"ChanceAboveAHundred", "Setting.tsv", "Shark_appar_chance\t", "Shark_appar_chance\t 250 ",
     "Setting.tsv:{line}: setting \"Shark_appar_chance\" is 250, outside 0 to 100 (a chance in "
     "percent); read as 100"},
    {"NegativeHardRotationSpeed", "Setting.tsv", "Rotation_Speed_setting8_hard\t",
     "Rotation_Speed_setting8_hard\t-90",
     "Setting.tsv:{line}: setting \"Rotation_Speed_setting8_hard\" is -90, outside 0 to 360 ("},
    {"LongFever", "Setting.tsv", "Fever_time\t", "Fever_time\t3600",
     "Setting.tsv:{line}: setting \"Fever_time\" is 3600, outside 1 to 30 ("},
    {"ArcLengthsCrossed", "Setting.tsv", "Object_size_min_hard\t", "Object_size_min_hard\t140",
     "Setting.tsv:{line}: arc length \"Object_size_min_hard\" is above \"Object_size_max_hard\""},
    {"RotationLevelBeyondTheTop", "Balance.tsv", "n10\t",
     "n10\t350\t2147483647\t55\t35\t10\t2147483647\t70\t65\t22\t50\t50",
     "Balance.tsv:{line}: field \"rotation_speed\" is 2147483647, outside 0 to 20 ("},
    {"NegativeScore", "BalanceForHard.tsv", "h01\t", "h01\t-5\t9\t20\t45\t35\t2\t30\t20\t8\t70\t30",
     "BalanceForHard.tsv:{line}: field \"score_min\" is -5, outside 0 to 2147483647 (a score); "
     "read as 0"},
    {"MedalGradeAboveAHundred", "MedalForHard.tsv", "c3\t",
     "c3\t40\t69\t150\tstr.medal.gold\tMedal/medal_gold",
     "MedalForHard.tsv:{line}: field \"grade\" is 150, outside 0 to 100 ("},
    {"NegativeUnlockCount", "PlayerCharacter.tsv", "2\t",
     "2\tCharacter/shark_patch\tSkin2\tpatch\tReviveCount\t-1\tCharacter/icon_patch\tstr.char.2",
     "PlayerCharacter.tsv:{line}: field \"count\" is -1, outside 0 to 2147483647 ("},
    {"ReminderYearsAway", "LocalPush.tsv", "push_week\t",
     "push_week\t100000\t120000\tstr.push.week",
     "LocalPush.tsv:{line}: field \"fireDay\" is 100000, outside 0 to 365 (days from the launch "
     "to the reminder); read as 365"},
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
     "Balance.tsv:{line}: field \"rotation_dir1\" is 101, outside 0 to 100 (a chance in "
     "percent); read as 100"},
    {"MedalGap", "Medal.tsv", "m2\t", std::nullopt, "MedalData: no row covers the scores 30 to 59"},
    {"MedalBandsOverlap", "Medal.tsv", "m2\t",
     "m2\t25\t59\t40\tstr.medal.silver\tMedal/medal_silver",
     "Medal.tsv:{changed}: field \"minScore\" 25 lies in the band of Medal.tsv:{line} (10 to 29); "
     "score bands must not overlap",
     "m1\t"},
    {"MedalBandInsideAnother", "MedalForHard.tsv", "c6\t",
     "c6\t100\t2147483647\t1\tstr.medal.crown\tMedal/medal_crown",
     "MedalForHard.tsv:{line}: field \"minScore\" 120 lies in the band of "
     "MedalForHard.tsv:{changed} "
     "(100 to 2147483647)",
     "c5\t"},
    {"BalanceBandsOverlap", "Balance.tsv", "n05\t",
     "n05\t45\t79\t30\t45\t25\t4\t35\t30\t10\t70\t30",
     "Balance.tsv:{changed}: field \"score_min\" 45 lies in the band of Balance.tsv:{line} (30 to "
     "49)",
     "n04\t"},
    {"MedalPictureMissing", "Medal.tsv", "m3\t", "m3\t60\t99\t20\tstr.medal.gold\tMedal/medal_tin",
     "Medal.tsv:{line}: field \"path\": no picture \"Medal/medal_tin\" in the asset folder "},
    {"MedalPictureNamedWithItsExtension", "MedalForHard.tsv", "c1\t",
     "c1\t5\t19\t60\tstr.medal.bronze\tMedal/medal_bronze.svg",
     "MedalForHard.tsv:{line}: field \"path\": no picture \"Medal/medal_bronze.svg\""},
    {"MedalPictureOutsideTheAssets", "Medal.tsv", "m4\t",
     "m4\t100\t199\t10\tstr.medal.platinum\t../../Medal/medal_platinum",
     "Medal.tsv:{line}: field \"path\": \"../../Medal/medal_platinum\" is no resource path"},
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
    {"PushTimeAfterMidnight", "LocalPush.tsv", "push_3days\t",
     "push_3days\t3\t246000\tstr.push.3days",
     "LocalPush.tsv:{line}: field \"fireTime\" is 246000, outside 0 to 235959 (time of day "
     "HHMMSS); read as 235959"},
    {"PushTimeOfDay", "LocalPush.tsv", "push_3days\t", "push_3days\t3\t126000\tstr.push.3days",
     "LocalPush.tsv:{line}: \"fireTime\" 126000 is not a time of day HHMMSS"},
    {"PushMessageKeyTypo", "LocalPush.tsv", "push_week\t", "push_week\t7\t120000\tstr.push.wek",
     "StringForUIData: key \"str.push.wek\" is missing (used by LocalPush.tsv:{line}: message)"},
};

// GoogleTest finds this by the argument's type, so it has to stay in the namespace of Breakage.
// Without it a failure would show the parameter as raw bytes.
void PrintTo(const Breakage& b, std::ostream* os) {
    *os << b.name;
}

// Each breakage runs as a separate test with its own copy, so damage from one cannot show up in
// another.
class BrokenShippedTables : public testing::TestWithParam<Breakage> {};

TEST_P(BrokenShippedTables, FailNamingTheLine) {
    const Breakage& b = GetParam();
    const ShippedCopy copy;
    auto lines = ReadLines(copy.tables() / b.file);
    // Right for an appended line: a file of 40 lines gets the new one at 41. The search below
    // overwrites it when there is something to match.
    int changed = static_cast<int>(lines.size()) + 1;
    if (*b.match) {
        auto it = std::find_if(lines.begin(), lines.end(),
                               [&](const std::string& l) { return l.starts_with(b.match); });
        // Stops the test before the iterator is used when a shipped table no longer has the row,
        // and says which prefix was not found.
        ASSERT_NE(it, lines.end()) << "no line starts with " << b.match;
        // Taken before the line is erased, since erasing makes the iterator invalid. After a
        // removal the number belongs to the line that moved up, so such cases name another row or
        // expect no number.
        changed = static_cast<int>(it - lines.begin()) + 1;
        if (b.replacement)
            *it = *b.replacement;
        else
            lines.erase(it);
    } else {
        // Appending leaves the original row in place, which is how a duplicate key is made.
        lines.push_back(*b.replacement);
    }
    std::ostringstream text;
    for (const auto& line : lines)
        text << line << "\n";
    // The changed file must be written before the line numbers below are looked up, because
    // removing a row moves the later ones up by one.
    copy.Write(b.file, text.str());

    std::string expect = b.expect;
    if (auto at = expect.find("{line}"); at != std::string::npos) {
        // Without lineOf the changed line itself is meant. Otherwise the row is searched in the
        // written copy. For the duplicate setting this finds the original, because the appended
        // one comes last.
        const int line = b.lineOf
                             ? LineOf(copy.tables() / (b.lineFile ? b.lineFile : b.file), b.lineOf)
                             : changed;
        // The number 6 is the length of "{line}", and 9 below is that of "{changed}".
        expect.replace(at, 6, std::to_string(line));
    }
    if (auto at = expect.find("{changed}"); at != std::string::npos)
        expect.replace(at, 9, std::to_string(changed));
    const auto problems = TableChecker::Check(copy.tables());
    // One matching problem is enough, since a single change can cause several: a removed setting
    // may be missed by more than one row. All the problems are printed on failure.
    EXPECT_TRUE(
        std::any_of(problems.begin(), problems.end(),
                    [&](const std::string& p) { return p.find(expect) != std::string::npos; }))
        << "expected: " << expect << "\ngot:" << Joined(problems);
}

// Names each case after its breakage instead of its index, so one can be picked with a test filter
// and inserting entries does not rename the others.
INSTANTIATE_TEST_SUITE_P(Cases, BrokenShippedTables, testing::ValuesIn(Breakages),
                         [](const auto& info) { return std::string(info.param.name); });
} // namespace

TEST(TableChecker, PicturesAreLookedUpInTheAssetFolderThatHoldsTheTables) {
    // The asset folder is two levels up when the path ends in both folder names, also with a
    // closing slash or a "." in between. With nothing above them the result is ".". A path that
    // ends otherwise, even if only the last name matches, is taken as the asset folder itself.
    const std::pair<fs::path, fs::path> cases[] = {
        {"game/assets/RemoteResources/SpreadResources", "game/assets"},
        {"game/assets/RemoteResources/SpreadResources/", "game/assets"},
        {"/abs/assets/RemoteResources/./SpreadResources", "/abs/assets"},
        {"RemoteResources/SpreadResources", "."},
        {"exports/tables", "exports/tables"},
        {"game/Other/SpreadResources", "game/Other/SpreadResources"},
    };
    for (const auto& [dir, assets] : cases)
        EXPECT_EQ(TableChecker::AssetFolderOf(dir), assets) << dir;
}

TEST(TableChecker, TheShippedTablesPassWithoutTouchingTheIndexes) {
    // Earlier tests may have filled the indexes, so they are emptied first. Otherwise the null
    // check at the end would say nothing about Check.
    Dovr::TableLoader::ClearForTests();
    const auto problems = TableChecker::Check(ShippedTables());
    EXPECT_TRUE(problems.empty()) << Joined(problems);
    // Return_Speed is in the shipped settings, so finding nothing shows that the check read the
    // tables without installing them.
    EXPECT_EQ(Dovr::SettingData::Get("Return_Speed"), nullptr);
}

TEST(TableChecker, SkipsMetaFilesAndReportsAMissingFolder) {
    const ShippedCopy copy;
    // If this table were read it would be reported, because a Return_Speed of 0 is out of range
    // and the key is already in Setting.tsv. An empty result therefore means the file was skipped
    // by its name.
    copy.Write("Draft_meta.tsv", "#table SettingData\nuid\tvalue\nReturn_Speed\t0\n");
    EXPECT_TRUE(TableChecker::Check(copy.tables()).empty())
        << Joined(TableChecker::Check(copy.tables()));

    const auto problems = TableChecker::Check(copy.tables() / "absent");
    // Guards the index used on the next line. A missing folder is one ordinary problem in the
    // list, not an exception or a flood of missing keys.
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("no such folder"), std::string::npos);
}
