#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/PageCarousel.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiLayout.h"
#include "support/EngineFixture.h"

#include <string>
#include <vector>

using namespace eng;
using testing_support::EngineTest;

namespace {
constexpr float kY = 640; // the carousel's centre line on the canvas

// A full-width carousel of four stretched pages, as the lobby and the tutorial use.
class UiCarouselTest : public EngineTest {
protected:
    void Build(int startingPage) {
        canvas = SceneObject::Create("Canvas");
        canvas->AddComponent<Canvas>();
        canvas->AddComponent<RectTransform>();
        auto* view = SceneObject::Create("scroll", &canvas->transform());
        view->AddComponent<RectTransform>()->sizeDelta = {720, 600};
        carousel = view->AddComponent<PageCarousel>();
        carousel->startingPage = startingPage;
        auto* content = SceneObject::Create("contents", &view->transform());
        Stretch(content->AddComponent<RectTransform>());
        for (int i = 0; i < 4; ++i) {
            auto* page = SceneObject::Create("page" + std::to_string(i), &content->transform());
            Stretch(page->AddComponent<RectTransform>());
            pages.push_back(page);
        }
        carousel->onPageChanged.Subscribe([this](int page) { changes.push_back(page); });
        Frame();
    }
    static void Stretch(RectTransform* r) {
        r->anchorMin = {0, 0};
        r->anchorMax = {1, 1};
        r->sizeDelta = {0, 0};
    }
    // One frame with the layout pass a backend runs before drawing.
    void Frame() {
        Step();
        UiLayout::Apply(world());
    }
    void Pointer(PointerEvent::Phase phase, float x) {
        Input::PushPointer({phase, 0, {x, kY}});
        Frame();
    }
    // Presses at x, moves by dx in equal steps over `frames` frames, holds still for `hold`
    // frames, then releases.
    void Drag(float x, float dx, int frames, int hold) {
        Pointer(PointerEvent::Phase::Down, x);
        for (int i = 1; i <= frames; ++i)
            Pointer(PointerEvent::Phase::Move, x + dx * i / frames);
        for (int i = 0; i < hold; ++i)
            Frame();
        Pointer(PointerEvent::Phase::Up, x + dx);
    }
    void Settle() {
        for (int i = 0; i < 120 && carousel->moving(); ++i)
            Frame();
        ASSERT_FALSE(carousel->moving());
    }
    std::vector<int> ActivePages() const {
        std::vector<int> out;
        for (std::size_t i = 0; i < pages.size(); ++i) {
            if (pages[i]->activeSelf()) out.push_back(static_cast<int>(i));
        }
        return out;
    }

    SceneObject* canvas = nullptr;
    PageCarousel* carousel = nullptr;
    std::vector<SceneObject*> pages;
    std::vector<int> changes;
};
using Pages = std::vector<int>;
} // namespace

TEST_F(UiCarouselTest, StartsOnItsStartingPageWithOnlyThatPageActive) {
    Build(2);
    EXPECT_EQ(carousel->currentPage(), 2);
    EXPECT_EQ(ActivePages(), (Pages{2}));
    EXPECT_NEAR(pages[2]->transform().position().x, 360, 1e-3f);
    EXPECT_NEAR(pages[3]->GetComponent<RectTransform>()->anchoredPosition.x, 720, 1e-3f);
    EXPECT_TRUE(changes.empty()) << "starting is not a change";
}

namespace {
struct ReleaseCase {
    const char* name;
    int start;
    float dx;   // pointer travel; negative is leftwards, towards the next page
    int frames; // over this many frames
    int hold;   // then still for this many before release
    int expected;
};
} // namespace

TEST_F(UiCarouselTest, ReleaseSnapsToTheNearestPageOrTheFlickedOne) {
    const std::vector<ReleaseCase> cases = {
        {"slow drag past half a page", 0, -400, 40, 10, 1},
        {"slow drag short of half a page", 0, -300, 30, 10, 0},
        {"slow drag back past half a page", 2, 400, 40, 10, 1},
        {"fast flick", 0, -100, 3, 0, 1},
        {"fast flick back", 3, 100, 3, 0, 2},
        {"flick beyond the first page", 0, 100, 3, 0, 0},
        {"flick beyond the last page", 3, -100, 3, 0, 3},
        {"flick, then held still", 0, -100, 3, 20, 0},
        {"quick twitch", 0, -10, 1, 0, 0},
        {"drag over two pages", 0, -1500, 60, 10, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pages.clear();
        changes.clear();
        Build(c.start);
        Drag(c.start == 3 ? 200.0f : 600.0f, c.dx, c.frames, c.hold);
        Settle();
        EXPECT_EQ(carousel->currentPage(), c.expected);
        EXPECT_EQ(ActivePages(), (Pages{c.expected}));
        EXPECT_NEAR(pages[c.expected]->transform().position().x, 360, 1e-3f);
        EXPECT_EQ(changes, c.expected == c.start ? Pages{} : Pages{c.expected});
        SceneObject::Destroy(canvas);
        Step();
    }
}

TEST_F(UiCarouselTest, PageChangeIsNotifiedOnceWhenSettledAndPagesInViewShowWhileMoving) {
    Build(0);
    Pointer(PointerEvent::Phase::Down, 600);
    for (int i = 1; i <= 20; ++i)
        Pointer(PointerEvent::Phase::Move, 600 - 10.0f * i);
    EXPECT_EQ(ActivePages(), (Pages{0, 1})) << "both pages are partly in view";
    EXPECT_NEAR(pages[1]->transform().position().x, 360 + 720 - 200, 1e-3f);
    for (int i = 21; i <= 40; ++i)
        Pointer(PointerEvent::Phase::Move, 600 - 10.0f * i);
    for (int i = 0; i < 10; ++i)
        Frame();
    Pointer(PointerEvent::Phase::Up, 200);
    EXPECT_TRUE(changes.empty()) << "nothing is told while the pages still move";
    Settle();
    for (int i = 0; i < 30; ++i)
        Frame();
    EXPECT_EQ(changes, (Pages{1}));
    EXPECT_EQ(ActivePages(), (Pages{1}));
}

TEST_F(UiCarouselTest, GoToPageScrollsThereAndTellsOnce) {
    Build(0);
    carousel->GoToPage(9); // clamped to the last page
    EXPECT_TRUE(carousel->moving());
    Settle();
    EXPECT_EQ(carousel->currentPage(), 3);
    EXPECT_EQ(changes, (Pages{3}));
    carousel->GoToPage(3);
    Settle();
    EXPECT_EQ(changes, (Pages{3}));
}
