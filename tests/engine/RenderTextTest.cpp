#include "RenderFixture.h"
#include "engine/backend/sdl/SdlServices.h"
#include "engine/render/PrepareText.h"
#include "engine/render/TextMetrics.h"

using namespace eng;
using render_testing::Near;

namespace {
class RenderTextTest : public render_testing::OffscreenTest {
protected:
    void SetUp() override {
        if (!GameFontAvailable()) GTEST_SKIP() << "the game font (fonts-nanum) is not installed";
    }
    // A text on a canvas whose rectangle is `size`, centred on the canvas.
    Text* MakeText(const std::string& s, float fontSize, Vector2 size,
                   Text::Alignment alignment = Text::Alignment::MiddleCenter) {
        if (!_canvas) _canvas = MakeCanvas("Canvas");
        auto* text = MakeRect(_canvas, {0, 0}, size, "text")->AddComponent<Text>();
        text->text = s;
        text->fontSize = fontSize;
        text->alignment = alignment;
        return text;
    }
    SceneObject* _canvas = nullptr;
};

constexpr Rect kMiddle = {60, 440, 600, 400}; // the canvas area around a 600 x 400 rectangle

TEST_F(RenderTextTest, KoreanAndLatinDrawVisibleGlyphsInTheTextColour) {
    Text* text = MakeText("안녕하세요", 64, {600, 400});
    text->color = {1, 1, 1, 1};
    Draw();
    auto lit = LitIn(kMiddle);
    EXPECT_GT(lit.count, 1500) << "hangul glyphs are drawn";
    // Five syllables of about an em each, centred.
    EXPECT_NEAR(lit.bounds.width, 5 * 64, 40);
    EXPECT_NEAR(lit.bounds.x + lit.bounds.width / 2, 360, 6);
    EXPECT_NEAR(lit.bounds.y + lit.bounds.height / 2, 640, 12);

    text->text = "Reefdash";
    text->color = {1, 0, 0, 0.5f};
    MakeCamera({0, 0, 0.25f, 1});
    Draw();
    auto latin = LitIn(kMiddle);
    EXPECT_GT(latin.count, 800);
    // The strongest glyph pixels are the text colour blended half over the dark blue background.
    int best = 0;
    OffscreenBackend::Pixel strongest;
    for (float y = latin.bounds.y; y <= latin.bounds.y + latin.bounds.height; y += 1) {
        for (float x = latin.bounds.x; x <= latin.bounds.x + latin.bounds.width; x += 1) {
            auto p = At({x + 0.5f, y + 0.5f});
            if (p.r > best) best = p.r, strongest = p;
        }
    }
    EXPECT_TRUE(Near(strongest, 128, 0, 32, 4)) << strongest;
}

struct AlignCase {
    Text::Alignment alignment;
    int column; // 0 left, 1 centre, 2 right
    int row;    // 0 top, 1 middle, 2 bottom
};

class TextAlignmentTest : public RenderTextTest, public ::testing::WithParamInterface<AlignCase> {};

TEST_P(TextAlignmentTest, PlacesTheTextInItsPartOfTheRectangle) {
    MakeText("Ag", 60, {600, 400}, GetParam().alignment);
    Draw();
    auto lit = LitIn(kMiddle);
    ASSERT_GT(lit.count, 100);
    float centreX = lit.bounds.x + lit.bounds.width / 2;
    float centreY = lit.bounds.y + lit.bounds.height / 2;
    // Thirds of the 600 x 400 rectangle, whose left edge is at 60 and top at 840.
    EXPECT_EQ(static_cast<int>((centreX - 60) / 200), GetParam().column) << centreX;
    EXPECT_EQ(static_cast<int>((840 - centreY) / (400.0f / 3)), GetParam().row) << centreY;
    // Glyphs sit close to the edges they are aligned with.
    float gaps[] = {lit.bounds.x - 60, 660 - (lit.bounds.x + lit.bounds.width),
                    840 - (lit.bounds.y + lit.bounds.height), lit.bounds.y - 440};
    int column = GetParam().column, row = GetParam().row;
    for (int side :
         {column == 0 ? 0 : -1, column == 2 ? 1 : -1, row == 0 ? 2 : -1, row == 2 ? 3 : -1}) {
        if (side >= 0) {
            EXPECT_LT(gaps[side], 50) << "side " << side;
        }
    }
}

using A = Text::Alignment;
INSTANTIATE_TEST_SUITE_P(
    All, TextAlignmentTest,
    ::testing::Values(AlignCase{A::UpperLeft, 0, 0}, AlignCase{A::UpperCenter, 1, 0},
                      AlignCase{A::UpperRight, 2, 0}, AlignCase{A::MiddleLeft, 0, 1},
                      AlignCase{A::MiddleCenter, 1, 1}, AlignCase{A::MiddleRight, 2, 1},
                      AlignCase{A::LowerLeft, 0, 2}, AlignCase{A::LowerCenter, 1, 2},
                      AlignCase{A::LowerRight, 2, 2}));

TEST_F(RenderTextTest, WrapsAtTheRectangleWidthOnlyWhenAskedTo) {
    Text* text = MakeText("물고기 상어 가족 별 물방울", 48, {300, 400});
    Draw();
    auto wrapped = LitIn(kMiddle);
    EXPECT_LE(wrapped.bounds.width, 300);
    EXPECT_GT(wrapped.bounds.height, 2 * 48) << "three lines or so";

    text->wrap = false;
    Draw();
    auto single = LitIn({0, 440, 720, 400});
    EXPECT_GT(single.bounds.width, 300) << "one long line runs past the rectangle";
    EXPECT_LT(single.bounds.height, 60);
}

TEST_F(RenderTextTest, ScalesWithItsObjectAndMatchesTheMeasuredSize) {
    Text* text = MakeText("Reefdash", 40, {600, 400});
    Draw();
    auto plain = LitIn(kMiddle);
    Vector2 measured = TextMetrics::Measure("Reefdash", 40);
    EXPECT_LE(plain.bounds.width, measured.x);
    EXPECT_GT(plain.bounds.width, 0.85f * measured.x);
    EXPECT_LE(plain.bounds.height, measured.y);

    text->transform().SetLocalScale({2, 2, 1});
    Draw();
    auto doubled = LitIn({0, 240, 720, 800});
    EXPECT_NEAR(doubled.bounds.width, 2 * plain.bounds.width, 6);
    EXPECT_NEAR(doubled.bounds.height, 2 * plain.bounds.height, 6);
}

// A pop-up shrinking by scale must not lay its text out again every frame; once it rests it
// is laid out once more at the size it shows, so that it stays sharp.
TEST_F(RenderTextTest, ATextUnderAChangingScaleReusesAFewTextures) {
    Text* text = MakeText("Combo 12", 64, {600, 400});
    Draw();
    const long before = backend().textsMade();
    constexpr int kSteps = 30;
    for (int i = 1; i <= kSteps; ++i) {
        const float scale = 1 - 0.45f * static_cast<float>(i) / kSteps; // ends between sizes
        text->transform().SetLocalScale({scale, scale, 1});
        Draw();
        ASSERT_GT(LitIn(kMiddle).count, 0) << "step " << i;
    }
    const long animated = backend().textsMade() - before;
    EXPECT_LE(animated, 6) << "most of an octave of shrinking";
    Draw();
    Draw();
    EXPECT_EQ(backend().textsMade() - before, animated + 1) << "sharp again at rest, once";
    const auto rested = LitIn(kMiddle);
    Vector2 measured = TextMetrics::Measure("Combo 12", 64 * 0.55f);
    EXPECT_LE(rested.bounds.width, measured.x);
    EXPECT_GT(rested.bounds.width, 0.85f * measured.x);
}

TEST_F(RenderTextTest, MeasuringFollowsLinesAndWrapping) {
    Vector2 one = TextMetrics::Measure("Hello", 32);
    Vector2 wider = TextMetrics::Measure("Hello there", 32);
    Vector2 bold = TextMetrics::Measure("Hello", 32, true);
    Vector2 two = TextMetrics::Measure("Hello\nthere", 32);
    Vector2 wrapped = TextMetrics::Measure("안녕하세요 여러분 반갑습니다", 32, false, 200);
    Vector2 bigger = TextMetrics::Measure("Hello", 64);

    EXPECT_GT(one.x, 0);
    EXPECT_GT(wider.x, one.x);
    EXPECT_GE(bold.x, one.x);
    EXPECT_NEAR(two.y, 2 * one.y, 2);
    EXPECT_LE(wrapped.x, 200);
    EXPECT_GE(wrapped.y, 2 * one.y - 2);
    EXPECT_NEAR(bigger.x, 2 * one.x, 4);
    EXPECT_EQ(TextMetrics::Measure("", 32).x, 0);
}

// A text that shrinks to fit is drawn inside its rectangle at the largest size that fits, in
// both scripts and with or without wrapping; one that fits already keeps its size.
TEST_F(RenderTextTest, ShrinkToFitDrawsAnOverlongTextInsideItsRectangle) {
    struct Case {
        const char* text;
        bool wrap;
        Vector2 box;
    };
    const Case cases[] = {{"The whole reef is talking about you!", false, {300, 80}},
                          {"상위 10%! 바닷속에 소문이 자자해요!", false, {300, 80}},
                          {"The whole reef is talking about you!", true, {300, 120}},
                          {"1234", false, {120, 100}}};
    Text* text = MakeText("", 64, {100, 100});
    text->shrinkToFit = true;
    for (const Case& c : cases) {
        text->text = c.text;
        text->wrap = c.wrap;
        text->gameObject().GetComponent<RectTransform>()->sizeDelta = c.box;
        auto fits = [&](float size) {
            Vector2 need = TextMetrics::Measure(c.text, size, false, c.wrap ? c.box.x : 0);
            return need.x <= c.box.x + 0.5f && need.y <= c.box.y + 0.5f;
        };
        const float fitted = TextMetrics::FittedFontSize(c.text, 64, false, c.box, c.wrap);
        EXPECT_LT(fitted, 64) << c.text;
        EXPECT_TRUE(fits(fitted)) << c.text << " at " << fitted;
        EXPECT_FALSE(fits(fitted + 1)) << c.text << ": the largest size that fits";
        Draw();
        auto lit = LitIn({0, 0, 720, 1280});
        ASSERT_GT(lit.count, 50) << c.text;
        EXPECT_GE(lit.bounds.x, 360 - c.box.x / 2 - 1) << c.text;
        EXPECT_LE(lit.bounds.x + lit.bounds.width, 360 + c.box.x / 2 + 1) << c.text;
        EXPECT_GE(lit.bounds.y, 640 - c.box.y / 2 - 1) << c.text;
        EXPECT_LE(lit.bounds.y + lit.bounds.height, 640 + c.box.y / 2 + 1) << c.text;
    }
    EXPECT_EQ(TextMetrics::FittedFontSize("OK", 40, true, {300, 80}, false), 40)
        << "a text that fits keeps its size";
    EXPECT_EQ(TextMetrics::FittedFontSize("OK", 40, true, {0, 0}, false), 40)
        << "a rectangle without room fits nothing and changes nothing";
}

// A dialog that opens lays out all its texts in its first frame, and a new one of the same
// dialog (the next run's result) does it all again. A fixed text named ahead is laid out in a
// frame of its own, and every text drawn like it, in one dialog after another, draws with no
// layout of its own and looks the same; once nothing holds it, it goes.
TEST_F(RenderTextTest, APreparedTextServesEveryTextDrawnLikeItWhileHeld) {
    auto show = [&](float fontSize) {
        Text* text = MakeText("Try again", fontSize, {220, 50});
        text->bold = true;
        Draw();
        return text;
    };
    Text* plain = show(30);
    const Lit reference = LitIn(kMiddle);
    ASSERT_GT(reference.count, 100);
    SceneObject::Destroy(&plain->gameObject());
    Draw();

    PreparedText prepared = PrepareText({"Try again", 30, true, 220});
    Draw();
    const long made = backend().textsMade();
    for (int dialog = 0; dialog < 2; ++dialog) {
        Text* text = show(30);
        EXPECT_EQ(backend().textsMade(), made) << "dialog " << dialog << " laid nothing out";
        const Lit lit = LitIn(kMiddle);
        EXPECT_EQ(lit.count, reference.count) << "dialog " << dialog;
        EXPECT_EQ(lit.bounds.x, reference.bounds.x);
        EXPECT_EQ(lit.bounds.width, reference.bounds.width);
        SceneObject::Destroy(&text->gameObject());
        Draw(150); // past a sweep
    }
    Text* larger = show(40);
    EXPECT_EQ(backend().textsMade(), made + 1) << "another size is laid out as ever";
    SceneObject::Destroy(&larger->gameObject());

    prepared.reset();
    Draw(150);
    show(30);
    EXPECT_EQ(backend().textsMade(), made + 2) << "let go with its handle";
}
} // namespace

// A text not drawn for a while lets its texture go, and its entry is kept for the next text to
// take (a pooled pop-up shown again must not allocate). Whoever takes it, the same words at the
// same size included, is laid out afresh and drawn, and so is the first one shown again.
TEST_F(RenderTextTest, ATextTakingTheEntryOfOneLetGoIsDrawnAfresh) {
    constexpr int kSweeps = 3 * 120;
    Text* first = MakeText("Reefdash", 64, {600, 400});
    Draw();
    const int drawn = LitIn(kMiddle).count;
    ASSERT_GT(drawn, 800);
    first->gameObject().SetActive(false);
    Draw(kSweeps);
    EXPECT_EQ(LitIn(kMiddle).count, 0);

    Text* second = MakeText("Reefdash", 64, {600, 400});
    const long made = backend().textsMade();
    Draw();
    EXPECT_EQ(backend().textsMade(), made + 1);
    EXPECT_EQ(LitIn(kMiddle).count, drawn);

    second->gameObject().SetActive(false);
    first->gameObject().SetActive(true);
    Draw(kSweeps);
    EXPECT_EQ(LitIn(kMiddle).count, drawn);
}
