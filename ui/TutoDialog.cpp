/*
 * Keeps the tutorial's dots, title and start button in step with a carousel that does the actual
 * turning. Taps, dots and keys all end in the carousel's GoToPage; CheckCurrentPage then reads
 * which page object is active and updates the rest from that. The carousel is looked up at each
 * use, and without one those inputs do nothing.
 */
#include "ui/TutoDialog.h"

#include "data/ResourceUtils.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/PageCarousel.h"
#include "engine/ui/Text.h"
#include "services/AnalyticsManager.h"
#include "storage/UserDataManager.h"
#include "ui/StringSetter.h"

#include <cstddef>
#include <string>

namespace {
constexpr const char* kCurrentDot = "tuto2/tuto_bluedot";
constexpr const char* kOtherDot = "tuto2/tuto_dot";
constexpr int kStartPage = 2; // the start button shows from the third page on

// An index past the last dot, or an empty slot, is skipped, so there may be fewer dots than pages.
void SetDot(const std::vector<eng::Ref<eng::Image>>& dots, int index, const char* picture) {
    if (index < static_cast<int>(dots.size()) && dots[static_cast<std::size_t>(index)])
        Dovr::ResourceUtils::ChangeSprite(dots[static_cast<std::size_t>(index)].get(), picture);
}
} // namespace

void TutoDialog::Start() {
    UIDialog::Start();
    if (titleTxt) titleTxt->text = StringSetter::LoadTextFromKey("str.tuto1");
    SetDot(pages, 0, kCurrentDot);
    if (eng::PageCarousel* carousel = Carousel())
        carousel->onTap.Subscribe([this] { TurnBy(1); }).AddTo(gameObject());
    // Each handler captures its own copy of `i`, so a dot keeps leading to its own page. A dot
    // that already has a button keeps it instead of getting a second one.
    for (std::size_t i = 0; i < pages.size(); ++i) {
        if (!pages[i]) continue;
        auto* dot = pages[i]->gameObject().GetComponent<eng::Button>();
        if (!dot) dot = pages[i]->gameObject().AddComponent<eng::Button>();
        dot->onClick
            .Subscribe([this, i] {
                if (eng::PageCarousel* carousel = Carousel())
                    carousel->GoToPage(static_cast<int>(i));
            })
            .AddTo(gameObject());
    }
    AnalyticsManager::instance().ProceedFunnelEvent(AnalyticsManager::FUNNEL_EVT::FN_TutoStart);
}

// Pages count from 0 and title keys from 1: the third page is i = 2, takes "str.tuto3" and shows
// the start button. Nothing here hides the button again, so it stays when the player turns back.
void TutoDialog::CheckCurrentPage() {
    if (!scrollContents) return;
    for (int i = 0; i < scrollContents->childCount(); ++i) {
        if (!scrollContents->GetChild(i)->gameObject().activeInHierarchy()) {
            SetDot(pages, i, kOtherDot);
            continue;
        }
        SetDot(pages, i, kCurrentDot);
        if (titleTxt)
            titleTxt->text = StringSetter::LoadTextFromKey("str.tuto" + std::to_string(i + 1));
        if (i == kStartPage && btnStart) btnStart->SetActive(true);
    }
}

eng::PageCarousel* TutoDialog::Carousel() const {
    if (!scrollContents || !scrollContents->parent()) return nullptr;
    return scrollContents->parent()->gameObject().GetComponent<eng::PageCarousel>();
}

// During a turn from page 0 to page 1, another forward press counts from 1 and asks for page 2;
// counting from the current page could ask for page 1 again.
void TutoDialog::TurnBy(int pages) {
    eng::PageCarousel* carousel = Carousel();
    if (!carousel) return;
    // Counted from the page being turned to, so quick presses each turn one more.
    const int from = carousel->moving() ? carousel->targetPage() : carousel->currentPage();
    carousel->GoToPage(from + pages);
}

// Replaces the base's default-button press. The last page counts only once the carousel rests:
// with three pages, a confirm key closes at currentPage 2 and not while still moving there.
void TutoDialog::OnKeyDown(eng::Key key) {
    eng::PageCarousel* carousel = Carousel();
    if (!carousel) return;
    const bool onLast = carousel->currentPage() == carousel->pageCount() - 1 && !carousel->moving();
    const bool startShown = btnStart && btnStart->activeSelf();
    if (eng::IsConfirmKey(key)) {
        if (onLast && startShown) return CloseDialog();
        return TurnBy(1);
    }
    if (key == eng::Key::Left) return TurnBy(-1);
    if (key == eng::Key::Right) return TurnBy(1);
}

// The base call comes last because it takes the dialog off the stack and has its object destroyed.
void TutoDialog::CloseDialog() {
    AnalyticsManager::instance().ProceedFunnelEvent(AnalyticsManager::FUNNEL_EVT::FN_TutoEnd);
    (*UserDataManager::instance())[UserDataManager::UserDataType::TutoCheck] = 1;
    UIDialog::CloseDialog();
}

void TutoDialog::DoBackButton() {
    CloseDialog();
}
