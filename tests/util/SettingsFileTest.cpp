#include "util/SettingsFile.h"

#include "support/TempDir.h"

#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

using util::SettingsFile;
using IfMissing = SettingsFile::IfMissing;

TEST(SettingsFile, ReadsKeysTrimmedAndReportsBadLinesWithoutStopping) {
    auto s = SettingsFile::Parse(
        "# comment\n\n  url = https://example.test/a=b  \nnonsense\n = x\nurl = again\nrealm=r\n",
        "deploy.conf");
    EXPECT_EQ(s.Get("url"), "https://example.test/a=b");
    EXPECT_EQ(s.Get("realm"), "r");
    EXPECT_EQ(s.Get("missing"), std::nullopt);
    ASSERT_EQ(s.problems.size(), 3u);
    EXPECT_EQ(s.problems[0], "deploy.conf:4: expected \"key = value\"");
    EXPECT_EQ(s.problems[2], "deploy.conf:6: \"url\" is set again; the first value stays");
}

// What reaches the parser is only ever a small regular file; anything else at the path is an
// error naming it, and reading never blocks or runs away.
TEST(SettingsFile, ReadsOnlyASmallRegularFile) {
    testing_support::TempDir dir{"reefdash-settings"};
    const auto file = dir / "deployment.conf";
    const auto write = [&](const std::string& text) {
        return [&, text] { std::ofstream(file, std::ios::binary) << text; };
    };
    // "k = v" lines filling exactly `bytes`.
    const auto sized = [](std::size_t bytes) {
        std::string text = "k = v\n";
        return text + std::string(bytes - text.size() - 1, '#') + "\n";
    };
    struct Case {
        const char* name;
        std::function<void()> make;
        IfMissing ifMissing;
        std::filesystem::path path; // empty: `file`
        const char* error;          // "" when it reads
        const char* k;              // the value of "k", if any
    };
    const Case cases[] = {
        {"plain", write("k = v\n"), IfMissing::Error, {}, "", "v"},
        {"a byte-order mark before the first key",
         write("\xEF\xBB\xBFk = v\n"),
         IfMissing::Error,
         {},
         "",
         "v"},
        {"CRLF lines",
         write("# made on another system\r\nk = v\r\nother = w\r\n"),
         IfMissing::Error,
         {},
         "",
         "v"},
        {"at the limit", write(sized(SettingsFile::kMaxBytes)), IfMissing::Error, {}, "", "v"},
        {"one byte over",
         write(sized(SettingsFile::kMaxBytes + 1)),
         IfMissing::Error,
         {},
         "is larger than the 64 KiB",
         nullptr},
        {"missing, where that means no settings", [] {}, IfMissing::NoSettings, {}, "", nullptr},
        {"missing, where a file was named",
         [] {},
         IfMissing::Error,
         {},
         "No such file or directory",
         nullptr},
        {"a folder",
         [&] { std::filesystem::create_directory(file); },
         IfMissing::NoSettings,
         {},
         "is a folder",
         nullptr},
        // Opened for reading without O_NONBLOCK, this would wait for a writer for ever.
        {"a FIFO",
         [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); },
         IfMissing::NoSettings,
         {},
         "is not a regular file",
         nullptr},
        // Read to its end, this never ends.
        {"an endless device", [] {}, IfMissing::NoSettings, "/dev/zero", "is not a regular file",
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(file);
        c.make();
        const auto path = c.path.empty() ? file : c.path;
        const auto s = SettingsFile::Read(path, c.ifMissing);
        if (*c.error == '\0') {
            EXPECT_EQ(s.error, "");
        } else {
            EXPECT_EQ(s.error.rfind(path.string() + ": ", 0), 0u) << s.error;
            EXPECT_NE(s.error.find(c.error), std::string::npos) << s.error;
            EXPECT_TRUE(s.values.empty());
        }
        EXPECT_EQ(s.Get("k"), c.k ? std::optional<std::string>(c.k) : std::nullopt);
        EXPECT_TRUE(s.problems.empty());
    }
}

// The user's file, then the data folder's: the later one wins key by key, and a problem or an
// error in either is not lost.
TEST(SettingsFile, AFileReadOverAnotherWinsKeyByKeyAndKeepsEveryProblem) {
    auto user = SettingsFile::Parse("url = https://user.test\nrealm = r\nbad\n", "user.conf");
    user.Overlay(SettingsFile::Parse("url = https://data.test\nworse\n", "data.conf"));
    EXPECT_EQ(user.Get("url"), "https://data.test");
    EXPECT_EQ(user.Get("realm"), "r");
    EXPECT_EQ(user.problems, (std::vector<std::string>{"user.conf:3: expected \"key = value\"",
                                                       "data.conf:2: expected \"key = value\""}))
        << "a key in both files is no problem";
    EXPECT_TRUE(user.error.empty());

    SettingsFile unreadable;
    unreadable.error = "data.conf: is a folder";
    user.Overlay(std::move(unreadable));
    EXPECT_EQ(user.error, "data.conf: is a folder");
    user.Overlay(SettingsFile::Parse("realm = s\n", "third.conf"));
    EXPECT_EQ(user.error, "data.conf: is a folder") << "the first error stays";
}
