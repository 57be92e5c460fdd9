/*
 * Checks that nested captures each take only the lines logged while they are innermost, and that a
 * level name is parsed only when known.
 */
#include "engine/core/Log.h"

#include <gtest/gtest.h>

using eng::Log;
using eng::LogCapture;

TEST(Log, CaptureSeesLinesAtEveryLevelAndRestoresThePreviousCapture) {
    LogCapture outer;
    {
        LogCapture inner;
        Log::Debug("####> FinalizeInit");
        Log::Error("key already exist : a");
        EXPECT_EQ(inner.Count("####> FinalizeInit", Log::Level::Debug), 1);
        EXPECT_EQ(inner.Count("key already exist", Log::Level::Error), 1);
        EXPECT_EQ(inner.Count("FinalizeInit", Log::Level::Error), 0);
    }
    Log::Warning("after");
    // A size of one also shows that the inner capture's two lines were not passed on.
    EXPECT_EQ(outer.Lines().size(), 1u);
    EXPECT_TRUE(outer.Contains("after"));
}

TEST(Log, ParseLevelAcceptsOnlyKnownNames) {
    Log::Level level = Log::Level::Debug;
    EXPECT_TRUE(Log::ParseLevel("error", level));
    EXPECT_EQ(level, Log::Level::Error);
    EXPECT_FALSE(Log::ParseLevel("loud", level));
    // A refused name leaves the caller's level as it was.
    EXPECT_EQ(level, Log::Level::Error);
}
