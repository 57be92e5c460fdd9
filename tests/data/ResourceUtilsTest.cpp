#include "data/ResourceUtils.h"

#include "engine/core/Log.h"

#include <gtest/gtest.h>

using Dovr::ResourceUtils;
using eng::LogCapture;

TEST(HexToRgbColor, ParsesHashZeroXAndAlphaForms) {
    struct Case {
        const char* hex;
        eng::Color color;
    };
    const float b6 = 0xb6 / 255.0f;
    const Case cases[] = {
        {"#ffb600", {1, b6, 0, 1}},
        {"ffb600", {1, b6, 0, 1}},
        {"0xffb60080", {1, b6, 0, 128 / 255.0f}},
        {"#FFB600", {1, b6, 0, 1}},
        {"#00305e", {0, 0x30 / 255.0f, 0x5e / 255.0f, 1}},
        {"0x#ffb600", {1, b6, 0, 1}},
    };
    for (const Case& c : cases) {
        LogCapture log;
        EXPECT_EQ(ResourceUtils::HexToRgbColor(c.hex), c.color) << c.hex;
        EXPECT_TRUE(log.Lines().empty()) << c.hex;
    }
}

TEST(HexToRgbColor, ShortOrNonHexTextIsLoggedAndGivesOpaqueBlack) {
    // Seven or nine digits were once read as the first six: a stray character after a colour
    // is a typo the log must name, like any other colour that is not one.
    for (const char* hex : {"", "#fff", "#ffb60", "#ggb600", "0Xffb600", "#ffb600zz", "# ffb600",
                            "#ffb600z", "#ffb6008", "#ffb600801"}) {
        LogCapture log;
        EXPECT_EQ(ResourceUtils::HexToRgbColor(hex), eng::Color::black()) << hex;
        EXPECT_EQ(
            log.Count("####> HexToRgbColor: \"" + std::string(hex) + "\"", eng::Log::Level::Error),
            1)
            << hex;
    }
}
