#include "engine/core/Log.h"

#include <gtest/gtest.h>

// Tests keep stderr for failures: the engine's log is shown only from warnings up.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    eng::Log::SetLevel(eng::Log::Level::Warning);
    return RUN_ALL_TESTS();
}
