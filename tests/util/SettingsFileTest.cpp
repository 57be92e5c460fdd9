#include "util/SettingsFile.h"

#include <gtest/gtest.h>

using util::SettingsFile;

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

TEST(SettingsFile, AMissingFileIsEmptyAndNoProblem) {
    auto s = SettingsFile::Read("/nonexistent/reefdash.conf");
    EXPECT_TRUE(s.values.empty());
    EXPECT_TRUE(s.problems.empty());
}
