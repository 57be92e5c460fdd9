// Every shipped table through LibreOffice Calc and back, as a designer saves it: imported as
// tab-separated UTF-8 text with '"' quotes, saved, exported as text again. What loads from the
// exported file must be what loads from the shipped one.
#include "TableFixture.h"
#include "data/TableFile.h"
#include "engine/resources/Resources.h"

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace {
// Calc's text filter: tab (9), '"' (34), UTF-8 (76), from line 1. On import the other options
// are Calc's defaults; on export the seventh says whether every text cell is quoted.
constexpr const char* kImportFilter = "Text - txt - csv (StarCalc):9,34,76,1";
std::string ExportFilter(bool quoteAllText) {
    return std::string("csv:Text - txt - csv (StarCalc):9,34,76,1,,0,") +
           (quoteAllText ? "true" : "false") + ",true,true";
}

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs soffice with `args` (no shell between), its output into `log`; its exit status, or -1
// when it cannot be started.
int RunOffice(const fs::path& profile, std::vector<std::string> args, const fs::path& log) {
    // A profile of its own: parallel runs sharing one would wait on each other's lock.
    args.insert(args.begin(), {"soffice", "-env:UserInstallation=file://" + profile.string(),
                               "--headless", "--norestore"});
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// What a table file loads: its class, its named columns and every row's cells under them,
// with the line each row is reported at.
std::string Loaded(const std::string& text, const std::string& source,
                   std::vector<std::string>& problems) {
    auto raw = Dovr::ReadRawTable(text, source, [&](const auto& p) { problems.push_back(p); });
    if (!raw) return "nothing";
    std::string out = raw->className + "\n";
    for (const auto& row : raw->rows) {
        out += std::to_string(row.line);
        for (const auto& column : raw->columns)
            out += "\t" + column.name + "=" +
                   (column.cell < row.cells.size() ? row.cells[column.cell] : "");
        out += "\n";
    }
    return out;
}

std::vector<fs::path> ShippedTables() {
    std::vector<fs::path> files;
    for (const auto& entry :
         fs::directory_iterator(eng::Resources::Root() / Dovr::TableLoader::Folder))
        if (entry.path().extension() == ".tsv") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}
} // namespace

TEST(SpreadsheetRoundTrip, EveryShippedTableLoadsTheSameAfterCalcSavesIt) {
    const data_tests::TempDir dir;
    const fs::path log = dir.path() / "soffice.log";
    std::vector<std::string> toOds = {"--infilter=" + std::string(kImportFilter), "--convert-to",
                                      "ods", "--outdir", (dir.path() / "ods").string()};
    const auto tables = ShippedTables();
    ASSERT_FALSE(tables.empty());
    for (const fs::path& table : tables)
        toOds.push_back(table.string());
    const int imported = RunOffice(dir.path() / "profile", toOds, log);
    ASSERT_NE(imported, -1) << "soffice cannot be started: LibreOffice Calc is missing "
                               "(tools/setup.sh installs libreoffice-calc-nogui)";
    ASSERT_EQ(imported, 0) << ReadAll(log);

    for (const bool quoteAllText : {false, true}) {
        SCOPED_TRACE(quoteAllText ? "every text cell quoted" : "Calc's default quoting");
        const fs::path out = dir.path() / (quoteAllText ? "quoted" : "plain");
        std::vector<std::string> toText = {"--convert-to", ExportFilter(quoteAllText), "--outdir",
                                           out.string()};
        for (const fs::path& table : tables)
            toText.push_back((dir.path() / "ods" / table.stem()).string() + ".ods");
        ASSERT_EQ(RunOffice(dir.path() / "profile", toText, log), 0) << ReadAll(log);
        for (const fs::path& table : tables) {
            SCOPED_TRACE(table.filename().string());
            const fs::path exported = out / (table.stem().string() + ".csv");
            ASSERT_TRUE(fs::exists(exported)) << ReadAll(log);
            std::vector<std::string> shippedProblems, exportedProblems;
            const std::string shipped = Loaded(ReadAll(table), "shipped", shippedProblems);
            EXPECT_EQ(Loaded(ReadAll(exported), "shipped", exportedProblems), shipped);
            EXPECT_EQ(exportedProblems, shippedProblems);
            EXPECT_NE(shipped, "nothing");
        }
    }
}
