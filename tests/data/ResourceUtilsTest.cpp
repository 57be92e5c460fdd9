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
        {"#ffb6008", {1, b6, 0, 1}},   // seven digits: no alpha
        {"#ffb600801", {1, b6, 0, 1}}, // nine digits: no alpha either
        {"0x#ffb600", {1, b6, 0, 1}},
    };
    for (const Case& c : cases) {
        LogCapture log;
        EXPECT_EQ(ResourceUtils::HexToRgbColor(c.hex), c.color) << c.hex;
        EXPECT_TRUE(log.Lines().empty()) << c.hex;
    }
}

TEST(HexToRgbColor, ShortOrNonHexTextIsLoggedAndGivesOpaqueBlack) {
    for (const char* hex : {"", "#fff", "#ffb60", "#ggb600", "0Xffb600", "#ffb600zz", "# ffb600"}) {
        LogCapture log;
        EXPECT_EQ(ResourceUtils::HexToRgbColor(hex), eng::Color::black()) << hex;
        EXPECT_EQ(
            log.Count("####> HexToRgbColor: \"" + std::string(hex) + "\"", eng::Log::Level::Error),
            1)
            << hex;
    }
}
