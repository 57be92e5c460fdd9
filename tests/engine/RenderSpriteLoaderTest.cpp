/*
 * Checks how a picture's size is read from raw SVG or PNG bytes, and how a picture is found by its
 * resource path. SpriteFromBytes is fed SVG text from a table or a header built by PngHeader, and
 * gives an empty result for what it refuses. The last test writes such bytes into a temporary
 * folder and loads them through Resources, with the root and the loader set first.
 */
#include "engine/core/Log.h"
#include "engine/render/SpriteLoader.h"
#include "support/TempDir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using namespace eng;

namespace {
struct SvgCase {
    const char* name;
    const char* svg;
    float width, height; // 0: not a picture
};

class SvgSizeTest : public ::testing::TestWithParam<SvgCase> {};

TEST_P(SvgSizeTest, ReadsTheSizeFromTheRootElement) {
    const SvgCase& c = GetParam();
    auto sprite = SpriteFromBytes(c.svg, Sprite::Format::Svg);
    // A refused picture has no fields to compare, so the case ends here.
    if (c.width == 0) {
        EXPECT_FALSE(sprite) << c.name;
        return;
    }
    ASSERT_TRUE(sprite) << c.name;
    EXPECT_FLOAT_EQ(sprite->width, c.width) << c.name;
    EXPECT_FLOAT_EQ(sprite->height, c.height) << c.name;
    EXPECT_FLOAT_EQ(sprite->pixelsPerUnit, 1);
    EXPECT_EQ(sprite->format, Sprite::Format::Svg);
    EXPECT_EQ(*sprite->source, c.svg) << "the bytes stay for rasterising";
}

// Width and height are settled separately: with width 100%, height 50 and a 90 x 45 viewBox, the
// result is 90 x 50. A viewBox gives its third and fourth numbers, not a corner. Tests are named
// by index because the case names hold spaces and commas, which gtest does not allow.
INSTANTIATE_TEST_SUITE_P(
    Cases, SvgSizeTest,
    ::testing::Values(
        SvgCase{"plain", "<svg width=\"120\" height=\"80\"></svg>", 120, 80},
        SvgCase{"px units, single quotes, xml prolog",
                "<?xml version='1.0'?>\n<svg xmlns='http://www.w3.org/2000/svg' width='64px' "
                "height = '32.5px'/>",
                64, 32.5f},
        SvgCase{"viewBox only", "<svg viewBox=\"0 0 300 150\"><rect/></svg>", 300, 150},
        SvgCase{"viewBox with commas", "<svg viewBox=\"10,10,40,20\"/>", 40, 20},
        SvgCase{"percent falls back to the viewBox",
                "<svg width=\"100%\" height=\"50\" viewBox=\"0 0 90 45\"/>", 90, 50},
        SvgCase{"a stroke-width attribute is not the width",
                "<svg stroke-width=\"9\" width=\"12\" height=\"14\"/>", 12, 14},
        SvgCase{"an element named like svg before it",
                "<svgx width=\"1\" height=\"1\"/><svg width=\"5\" height=\"6\"/>", 5, 6},
        SvgCase{"no size at all", "<svg><rect/></svg>", 0, 0},
        SvgCase{"negative size", "<svg width=\"-5\" height=\"5\"/>", 0, 0},
        SvgCase{"absurd size", "<svg width=\"1e9\" height=\"5\"/>", 0, 0},
        SvgCase{"unclosed tag", "<svg width=\"5\" height=\"5\"", 0, 0},
        SvgCase{"not svg", "hello", 0, 0}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

std::string PngHeader(unsigned w, unsigned h) {
    std::string s = "\x89PNG\r\n\x1a\n";
    // The explicit length keeps the zero bytes, at which a plain C string would end.
    s += std::string("\0\0\0\x0d", 4) + "IHDR";
    for (unsigned v : {w, h}) {
        // PNG numbers are big-endian: 300 is written as 00 00 01 2c.
        for (int shift = 24; shift >= 0; shift -= 8)
            s += static_cast<char>((v >> shift) & 0xff);
    }
    return s + std::string(5, '\0');
}

TEST(RenderSpriteLoaderTest, ReadsAPngSizeFromItsHeaderAndRefusesBrokenOnes) {
    // 70000 % 65536 is 4464, what 70000 would become if cut to 16 bits. The small one must load
    // and the full one be refused.
    auto sprite = SpriteFromBytes(PngHeader(300, 70000 % 65536), Sprite::Format::Png);
    ASSERT_TRUE(sprite);
    EXPECT_FLOAT_EQ(sprite->width, 300);
    EXPECT_FLOAT_EQ(sprite->height, 4464);
    EXPECT_FALSE(SpriteFromBytes(PngHeader(300, 70000), Sprite::Format::Png)) << "too large";
    EXPECT_FALSE(SpriteFromBytes(PngHeader(0, 5), Sprite::Format::Png));
    // Twenty bytes end right after the width, before the height.
    EXPECT_FALSE(SpriteFromBytes(PngHeader(5, 5).substr(0, 20), Sprite::Format::Png));
    // Longer than a whole header, so the signature has to give it away.
    EXPECT_FALSE(SpriteFromBytes("GIF89a" + std::string(30, '\0'), Sprite::Format::Png));
}

TEST(RenderSpriteLoaderTest, LoadsPicturesByPathPreferringSvgAndLogsBrokenFiles) {
    testing_support::TempDir dir("reefdash-sprites");
    std::filesystem::path previous = Resources::Root();
    std::filesystem::create_directories(dir / "Ingame");
    std::ofstream(dir / "Ingame/star_icon.svg") << "<svg width=\"40\" height=\"30\"/>";
    // Its size differs from the SVG's, so a width of 40 below proves which file was read.
    std::ofstream(dir / "Ingame/star_icon.png") << PngHeader(1, 1);
    std::ofstream(dir / "Ingame/only_png.png", std::ios::binary) << PngHeader(8, 9);
    std::ofstream(dir / "Ingame/broken.svg") << "<svg>";
    Resources::SetRoot(dir.path());
    RegisterSpriteLoader();

    auto star = Resources::Load<Sprite>("Ingame/star_icon");
    ASSERT_TRUE(star);
    EXPECT_FLOAT_EQ(star->width, 40);
    EXPECT_EQ(star->path(), "Ingame/star_icon");
    auto png = Resources::Load<Sprite>("Ingame/only_png");
    ASSERT_TRUE(png);
    EXPECT_EQ(png->format, Sprite::Format::Png);
    EXPECT_FLOAT_EQ(png->height, 9);

    LogCapture log;
    EXPECT_FALSE(Resources::Load<Sprite>("Ingame/broken"));
    EXPECT_TRUE(log.Contains("broken.svg"));
    // The root is shared by the whole process, so later tests need the old one back.
    Resources::SetRoot(previous);
}
} // namespace
