/*
 * Hands the engine its test configuration before any test runs.
 */
#include "support/TestEngineConfig.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    eng::Configure(testing_support::TestEngineConfig());
    return RUN_ALL_TESTS();
}
