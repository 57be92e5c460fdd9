/*
 * Checks the log's file side on a real disk folder: which lines reach the file and in what form,
 * who may read it, how its size stays bounded, and what happens when it cannot be opened. The open
 * file and the level belong to Log as a whole, not to a test, so the fixture notes the level first
 * and undoes both at the end.
 */
#include "engine/core/Log.h"
#include "support/TempDir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/stat.h>

using eng::Log;
namespace fs = std::filesystem;

namespace {
std::string Read(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class LogFileTest : public ::testing::Test {
protected:
    testing_support::TempDir dir;
    const fs::path file = dir / "state/reefdash/game.log";
    const Log::Level level = Log::GetLevel();

    // Runs before the members are destroyed, so the log file is closed while its temporary folder
    // still exists.
    ~LogFileTest() override {
        Log::CloseFile();
        Log::SetLevel(level);
    }
};
} // namespace

TEST_F(LogFileTest, LinesThatReachStderrAreKeptOwnerOnlyWithTheirTime) {
    Log::SetLevel(Log::Level::Warning);
    ASSERT_TRUE(Log::OpenFile(file));
    eng::LogCapture muted; // the file takes what stderr would show
    Log::Debug("below the level");
    Log::Warning("a warning line");
    Log::Error("an error line");
    Log::CloseFile();
    Log::Error("after the file closed");

    const std::string text = Read(file);
    EXPECT_EQ(text.find("below the level"), std::string::npos);
    EXPECT_EQ(text.find("after the file closed"), std::string::npos);
    const auto warning = text.find("Z warning: a warning line\n");
    ASSERT_NE(warning, std::string::npos) << text;
    // A date such as 2001-02-03 takes indexes 0 to 9, which puts the T before the time at 10.
    EXPECT_EQ(text.find("T"), 10u) << "an ISO 8601 time first: " << text;
    EXPECT_NE(text.find("Z error: an error line\n", warning), std::string::npos);
    struct stat info {};
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(file.parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

// However long the game runs, the log is the current file and the one before it, each within
// its bound; a file left too large by an earlier run moves aside at once.
TEST_F(LogFileTest, ThePastBoundGoesToOneOlderFileOnly) {
    constexpr std::uintmax_t kBound = 400;
    fs::create_directories(file.parent_path());
    std::ofstream(file) << std::string(kBound + 10, 'x') << "\n";
    ASSERT_TRUE(Log::OpenFile(file, kBound));
    eng::LogCapture muted;
    for (int i = 0; i < 100; ++i)
        Log::Error("line " + std::to_string(i));

    // The += works on a copy and adds no separator, giving game.log.1 beside game.log.
    const fs::path older = fs::path(file) += ".1";
    EXPECT_LE(fs::file_size(file), kBound);
    EXPECT_LE(fs::file_size(older), kBound);
    EXPECT_NE(Read(file).find("line 99\n"), std::string::npos);
    // The 411-byte file first moves to this name. The messages alone then come to 790 bytes (10 of
    // 7, 90 of 8), past the bound of 400, so a later move must replace it.
    EXPECT_EQ(Read(older).find('x'), std::string::npos) << "the earlier run's file is gone";
    EXPECT_FALSE(fs::exists(fs::path(file) += ".2"));
}

TEST_F(LogFileTest, AFileThatCannotBeOpenedLeavesStderrAlone) {
    fs::create_directories(file); // a folder where the file belongs
    eng::LogCapture capture;
    EXPECT_FALSE(Log::OpenFile(file));
    EXPECT_EQ(capture.Count("Cannot write the log file", Log::Level::Warning), 1);
    Log::Error("still logged");
    EXPECT_TRUE(capture.Contains("still logged"));
}
