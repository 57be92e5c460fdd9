/*
 * Puts the same small folder through the checker and the loader, and expects both to name the
 * mistake in the same words. The checker returns its problems as a list with paths relative to the
 * folder it was given; the loader logs them as errors with the tables folder in front. The
 * settings index then shows whether the row was read or ignored.
 */
#include "TableFixture.h"
#include "data/Setting.h"
#include "data/TableChecker.h"

#include <algorithm>

using Dovr::SettingData;
using Dovr::TableChecker;
using eng::Log;
using eng::LogCapture;

namespace {
std::string Settings(const std::string& rows) {
    return "#table SettingData\nuid\tvalue\n" + rows;
}

// Small folders a person would easily ship by mistake. The checker must print `line` and the
// loader must log it (under the tables folder); `loaded` is a setting the load still finds,
// `absent` one it must not.
struct Mistake {
    // Names the test case. Below, a null `loaded` or `absent` means there is nothing to look up on
    // that side.
    const char* name;
    std::map<std::string, std::string> files;
    std::string line;
    const char* loaded = nullptr;
    const char* absent = nullptr;
};

// The extension alone decides: Setting.csv in the first case holds a valid tab-separated table and
// is still ignored. The hint changes when a Setting.tsv lies beside it, as there is then nothing
// to save anew. For a file in a subfolder the message starts with the relative path, but the
// suggested name is the bare "Extra.tsv". Keys with spaces around them are reported as errors, yet
// their rows load under the trimmed key.
const Mistake Mistakes[] = {
    {"CsvInsteadOfTsv",
     {{"Setting.csv", Settings("Return_Speed\t400\n")}},
     "Setting.csv: only \".tsv\" files are read as tables; this file is ignored (save it "
     "tab-separated as \"Setting.tsv\")",
     nullptr,
     "Return_Speed"},
    {"CsvBesideTsv",
     {{"Setting.tsv", Settings("Return_Speed\t400\n")},
      {"Setting.csv", "uid,value\nFever_time,5\n"}},
     "Setting.csv: only \".tsv\" files are read as tables; this file is ignored (Setting.tsv "
     "beside it is read)",
     "Return_Speed",
     "Fever_time"},
    {"CapitalisedExtensionInASubfolder",
     {{"more/Extra.TSV", Settings("Fever_time\t5\n")}},
     "more/Extra.TSV: only \".tsv\" files are read as tables; this file is ignored (save it "
     "tab-separated as \"Extra.tsv\")",
     nullptr,
     "Fever_time"},
    {"KeyWithATrailingSpace",
     {{"Setting.tsv", Settings("Fever_time\t5\nReturn_Speed \t400\n")}},
     "Setting.tsv:4: field \"uid\": \"Return_Speed \" has spaces around the key; read as "
     "\"Return_Speed\"",
     "Return_Speed"},
    {"KeyWithALeadingSpace",
     {{"Setting.tsv", Settings("  Fever_time\t5\n")}},
     "Setting.tsv:3: field \"uid\": \"  Fever_time\" has spaces around the key; read as "
     "\"Fever_time\"",
     "Fever_time"},
};

void PrintTo(const Mistake& m, std::ostream* os) {
    *os << m.name;
}

// TableTest already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class ShippedByMistake : public data_tests::TableTest,
                         public testing::WithParamInterface<Mistake> {};

TEST_P(ShippedByMistake, IsNamedByTheCheckerAndLoggedAtLoad) {
    const Mistake& m = GetParam();

    data_tests::TempDir folder;
    for (const auto& [name, text] : m.files)
        folder.Write(name, text);
    const auto problems = TableChecker::Check(folder.path());
    // Counts the exact line instead of the whole list, because so small a folder can draw other
    // problems too.
    EXPECT_EQ(std::count(problems.begin(), problems.end(), m.line), 1) << m.line;
    if (m.loaded) {
        // The key is read as meant, so nothing calls it missing.
        const std::string missing = "setting \"" + std::string(m.loaded) + "\" is missing";
        EXPECT_TRUE(std::none_of(problems.begin(), problems.end(), [&](const std::string& p) {
            return p.find(missing) != std::string::npos;
        }));
    }

    // Made after the checker has run, so the count below is about the load.
    LogCapture log;
    LoadTables(m.files);
    EXPECT_EQ(log.Count(std::string(Dovr::TableLoader::Folder) + "/" + m.line, Log::Level::Error),
              1);
    if (m.loaded) {
        EXPECT_NE(SettingData::Get(m.loaded), nullptr);
    }
    if (m.absent) {
        EXPECT_EQ(SettingData::Get(m.absent), nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ShippedByMistake, testing::ValuesIn(Mistakes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TableChecker, LeavesMetaDraftsAndOtherFilesBesideTheTablesUnmentioned) {
    data_tests::TempDir folder;
    folder.Write("Setting_meta.csv", "uid,value\n");
    folder.Write("notes.txt", "free text");
    folder.Write("export.json", "{}");
    // The list need not be empty: other problems may be reported, as long as none names one of
    // these files. Setting_meta.csv differs from the ignored Setting.csv above by the "meta" in
    // its name.
    for (const std::string& problem : TableChecker::Check(folder.path())) {
        for (const char* file : {"Setting_meta.csv", "notes.txt", "export.json"})
            EXPECT_EQ(problem.find(file), std::string::npos) << problem;
    }
}
} // namespace
