#include "util/NumberText.h"

#include <gtest/gtest.h>

namespace {

// Whole numbers lose the point, and a float is not written with the digits of its double.
TEST(NumberTextTest, GivesTheShortestTextThatReadsBackTheSameNumber) {
    struct Case {
        double value;
        const char* text;
    } doubles[] = {{70, "70"}, {2.5, "2.5"}, {0, "0"}, {-3, "-3"}, {0.1, "0.1"}, {1e21, "1e+21"}};
    for (const Case& c : doubles)
        EXPECT_EQ(NumberText(c.value), c.text) << c.text;

    struct FloatCase {
        float value;
        const char* text;
    } floats[] = {{0.1f, "0.1"}, {2.5f, "2.5"}, {1.3f, "1.3"}, {100.0f, "100"}};
    for (const FloatCase& c : floats)
        EXPECT_EQ(NumberText(c.value), c.text) << c.text;
}

} // namespace
