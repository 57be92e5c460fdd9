#include "engine/backend/sdl/FontLookup.h"

#include <gtest/gtest.h>

// The game's font family and its Hangul fallbacks come with Debian's fonts-nanum, which
// tools/setup.sh installs: without it these fail, as the game would draw no Korean text.
namespace {
namespace fs = std::filesystem;
using eng::EngineConfig;

constexpr const char* kMissingFamily = "Reefdash No Such Family";
constexpr const char* kHangul = "\xed\x95\x9c\xea\xb8\x80";

TEST(FontLookup, AFamilyIsFoundByNameInEachFaceAndAnUnknownOneIsNot) {
    EXPECT_EQ(eng::FindFontFamily("NanumSquareRound", false).filename(), "NanumSquareRoundR.ttf");
    EXPECT_EQ(eng::FindFontFamily("nanumsquareround", true).filename(), "NanumSquareRoundB.ttf");
    // fontconfig always has a nearest font: one of another family is not taken for it.
    EXPECT_EQ(eng::FindFontFamily(kMissingFamily, false), fs::path());
    EXPECT_EQ(eng::FindFontFamily(kMissingFamily, true), fs::path());
}

TEST(FontLookup, TheConfiguredFontFallsBackInOrder) {
    struct Case {
        const char* name;
        EngineConfig::Fonts fonts;
        fs::path regular; // file name; empty: any file
    };
    const Case cases[] = {
        {"a folder holding the file comes first",
         {{"/nonexistent", "/usr/share/fonts/truetype/nanum"},
          "NanumGothic.ttf",
          "NanumGothicBold.ttf",
          "",
          {"NanumSquareRound"},
          ""},
         "NanumGothic.ttf"},
        {"a missing family falls back to the next",
         {{}, "", "", "", {kMissingFamily, "NanumGothic"}, ""},
         "NanumGothic.ttf"},
        {"no family known: a font drawing the characters",
         {{}, "", "", "", {kMissingFamily}, kHangul},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const eng::FontFiles files = eng::FindFontFiles(c.fonts);
        ASSERT_FALSE(files.regular.empty()) << files.tried;
        if (!c.regular.empty()) {
            EXPECT_EQ(files.regular.filename(), c.regular);
        }
        EXPECT_TRUE(fs::is_regular_file(files.regular));
        EXPECT_NE(files.bold, files.regular);
    }
}

TEST(FontLookup, NothingFoundSaysWhatWasTried) {
    const eng::FontFiles files = eng::FindFontFiles(
        {{"/nonexistent"}, "Face.ttf", "", "install a font", {kMissingFamily}, "\xf3\xa0\x80\x80"});
    EXPECT_EQ(files.regular, fs::path());
    EXPECT_EQ(files.tried, "/nonexistent/Face.ttf, family \"" + std::string(kMissingFamily) +
                               "\", any font drawing \"\xf3\xa0\x80\x80\"; install a font");
}

} // namespace
