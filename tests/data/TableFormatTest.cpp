/*
 * Feeds table texts straight to the parser, with no files, root or indexes involved, and checks
 * both the typed table that comes back and the problems reported on the way. ParseFile gathers the
 * two into one value, which the tests then cast to the expected table class. One group of cases
 * breaks a single thing at a time; the other tests cover whole numbers, the forms a spreadsheet
 * may write, and which file names count as tables.
 */
#include "data/LocalPush.h"
#include "data/Setting.h"
#include "data/StringForUI.h"
#include "data/TableLoader.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using Dovr::SettingData;
using Dovr::TableLoader;

namespace {
struct Parsed {
    std::unique_ptr<Dovr::ScriptableObjInit> table;
    std::vector<std::string> problems;
};

Parsed ParseFile(const std::string& text) {
    Parsed parsed;
    // The name given here is what every reported problem starts with, so the expected texts all
    // begin with "f.tsv".
    parsed.table = TableLoader::Parse(
        text, "f.tsv", [&](const std::string& problem) { parsed.problems.push_back(problem); });
    return parsed;
}

// Lists the keys in row order. A null table makes the cast give null too, so a skipped file yields
// an empty list, as does a table of another class.
std::vector<std::string> SettingKeys(const Parsed& parsed) {
    std::vector<std::string> keys;
    if (auto* table = dynamic_cast<const SettingData*>(parsed.table.get())) {
        for (const auto& setting : table->settings)
            keys.push_back(setting.uid);
    }
    return keys;
}

struct BrokenCase {
    const char* name;
    const char* text;
    const char* problem;             // the one problem reported, as it starts
    std::vector<std::string> loaded; // setting keys that still load
    bool skipsFile;
};

const BrokenCase BrokenCases[] = {
    {"EmptyFile", "", "f.tsv: no \"#table <class>\" line", {}, true},
    {"HeaderBeforeTableLine",
     "uid\tvalue\na\t1\n",
     "f.tsv:1: expected \"#table <class>\" before the header row",
     {},
     true},
    {"TableLineWithoutClass",
     "#table\nuid\tvalue\n",
     "f.tsv:1: the \"#table\" line names no class",
     {},
     true},
    {"UnknownClass",
     "# c\n#table SettingsData\nuid\tvalue\na\t1\n",
     "f.tsv:2: unknown table class \"SettingsData\"",
     {},
     true},
    {"NoHeader",
     "#table SettingData\n# nothing else\n",
     "f.tsv:1: no header row after the \"#table\" line",
     {},
     true},
    {"MissingColumn",
     "#table SettingData\nuid\na\n",
     "f.tsv:2: column \"value\" is missing",
     {},
     true},
    {"ColumnTwice",
     "#table SettingData\nuid\tvalue\tvalue\na\t1\t2\n",
     "f.tsv:2: column \"value\" appears twice",
     {},
     true},
    {"UnknownColumnIsIgnored",
     "#table SettingData\nuid\tvalue\tcolour\na\t1\tred\n",
     "f.tsv:2: unknown column \"colour\" for SettingData",
     {"a"},
     false},
    {"UnnamedColumnIsIgnored",
     "#table SettingData\nuid\t\tvalue\na\tx\t1\n",
     "f.tsv:2: column 2 has no name",
     {"a"},
     false},
    {"TextInANumber",
     "#table SettingData\nuid\tvalue\na\tfast\nb\t2\n",
     "f.tsv:3: field \"value\": \"fast\" is not a number",
     {"b"},
     false},
    {"CommaDecimal",
     "#table SettingData\nuid\tvalue\na\t0,8\nb\t0.8\n",
     "f.tsv:3: field \"value\": \"0,8\" is not a number",
     {"b"},
     false},
    {"EmptyNumber",
     "#table SettingData\nuid\tvalue\na\nb\t1\n",
     "f.tsv:3: field \"value\": \"\" is not a number",
     {"b"},
     false},
    {"NotFinite",
     "#table SettingData\nuid\tvalue\na\tinf\nb\t1\n",
     "f.tsv:3: field \"value\": \"inf\" is not a number",
     {"b"},
     false},
    {"TooManyCells",
     "#table SettingData\nuid\tvalue\na\t1\tstray\nb\t2\n",
     "f.tsv:3: the row has 3 cells but the header has 2",
     {"b"},
     false},
};

// GoogleTest finds this by argument-dependent lookup and shows the case's name, where it would
// otherwise dump the struct's bytes.
void PrintTo(const BrokenCase& c, std::ostream* os) {
    *os << c.name;
}

class BrokenTableFile : public testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenTableFile, ReportsFileLineAndFieldAndLoadsTheRest) {
    const BrokenCase& c = GetParam();
    const Parsed parsed = ParseFile(c.text);
    // Has to stop the test on failure, since the next line reads problems[0]. The message is built
    // only then, and shows the second problem if there is one.
    ASSERT_EQ(parsed.problems.size(), 1u) << (parsed.problems.empty() ? "" : parsed.problems[1]);
    EXPECT_TRUE(parsed.problems[0].starts_with(c.problem)) << parsed.problems[0];
    EXPECT_EQ(parsed.table == nullptr, c.skipsFile);
    EXPECT_EQ(SettingKeys(parsed), c.loaded);
}

// The names become part of the test names, so each must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Cases, BrokenTableFile, testing::ValuesIn(BrokenCases),
                         [](const auto& info) { return std::string(info.param.name); });
} // namespace

// A negative whole number reads as one; a reminder cannot fire days ago, so the -3 read here is
// then brought to the lowest day the game schedules (it used to load as -3, in the past).
TEST(TableFormat, WholeNumbersAre32BitAndNeverFractions) {
    // 2147483648 is one above the largest 32-bit int, so row "big" is refused, as is "half" for
    // its fraction. Row "ok" is reported as well but kept, with -3 raised to 0: three problems,
    // yet one loaded row. The spaces around 93000 do no harm.
    const Parsed parsed = ParseFile("#table LocalPushData\n"
                                    "uid\tfireDay\tfireTime\tmessage\n"
                                    "big\t2147483648\t0\tm\n"
                                    "half\t1.5\t0\tm\n"
                                    "ok\t-3\t 93000 \tm\n");
    ASSERT_EQ(parsed.problems.size(), 3u);
    EXPECT_TRUE(parsed.problems[0].starts_with(
        "f.tsv:3: field \"fireDay\": \"2147483648\" is not a whole number"));
    EXPECT_TRUE(parsed.problems[1].starts_with("f.tsv:4: field \"fireDay\": \"1.5\""));
    EXPECT_TRUE(
        parsed.problems[2].starts_with("f.tsv:5: field \"fireDay\" is -3, outside 0 to 365"))
        << parsed.problems[2];
    auto* table = dynamic_cast<const Dovr::LocalPushData*>(parsed.table.get());
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->localPushs.size(), 1u);
    EXPECT_EQ(table->localPushs[0].fireDay, 0);
    EXPECT_EQ(table->localPushs[0].fireTime, 93000);
}

TEST(TableFormat, ReadsWhatSpreadsheetsAndEditorsWrite) {
    // A byte-order mark, Windows line ends, the class in its own cell, note columns, columns in
    // another order, blank and comment lines, trimmed trailing tabs and escaped line breaks.
    const Parsed parsed = ParseFile("\xEF\xBB\xBF# exported\r\n"
                                    "#table\tStringForUIData\t\t\r\n"
                                    "\r\n"
                                    "uid\tenglish\t#note\tkorean\t\r\n"
                                    "str.a\tTwo\\nlines\tnot loaded\t두 줄\r\n"
                                    "\t\t\t\r\n"
                                    "# a comment between rows\r\n"
                                    "str.b\tBack\\\\slash\r\n");
    // The header's empty last cell goes unreported, unlike the nameless column between two named
    // ones in BrokenCases.
    EXPECT_TRUE(parsed.problems.empty()) << parsed.problems[0];
    auto* table = dynamic_cast<const Dovr::StringForUIData*>(parsed.table.get());
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->stringForUIs.size(), 2u);
    // The file holds a backslash and an "n", two characters that the parser turns into one line
    // break; in the same way two backslashes become one.
    EXPECT_EQ(table->stringForUIs[0].english, "Two\nlines");
    EXPECT_EQ(table->stringForUIs[0].korean, "두 줄");
    EXPECT_EQ(table->stringForUIs[1].english, "Back\\slash");
    // Row "str.b" ends after its second cell, and a text column with no cell reads as empty.
    EXPECT_EQ(table->stringForUIs[1].korean, "");
    EXPECT_EQ(table->lines, (std::vector<int>{5, 8}));
    EXPECT_EQ(table->source, "f.tsv");
}

// The name comes without its extension, and "meta" rules a file out wherever it stands in the
// name.
TEST(TableFormat, OnlyTsvFilesWithoutMetaInTheirNameAreTables) {
    EXPECT_TRUE(TableLoader::IsTableFile("Setting", ".tsv"));
    EXPECT_TRUE(TableLoader::IsTableFile("Setting_Meta", ".tsv")); // the test is case-sensitive
    EXPECT_FALSE(TableLoader::IsTableFile("Setting_meta", ".tsv"));
    EXPECT_FALSE(TableLoader::IsTableFile("metadata", ".tsv"));
    EXPECT_FALSE(TableLoader::IsTableFile("Setting", ".txt"));
}
