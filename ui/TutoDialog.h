#pragma once

#include "ui/UIDialog.h"

#include <vector>

namespace eng {
class Image;
class Text;
class Transform;
class SceneObject;
class PageCarousel;
} // namespace eng

// The how-to-play pages. They turn by a swipe, a tap on the page (forward), a tap on a dot (to
// its page), Right/Space/Enter (forward) and Left (back). Closing it by any route through
// CloseDialog() records the tutorial as seen; the start button appears once the third page was
// reached, and from then on Space or Enter on the last page presses it.
class TutoDialog : public UIDialog {
public:
    std::vector<eng::Ref<eng::Image>> pages; // the page dots, one per page
    eng::Ref<eng::Transform> scrollContents; // the pages, shown one at a time
    eng::Ref<eng::Text> titleTxt;
    eng::Ref<eng::SceneObject> btnStart;

    void Start() override;
    // Runs whenever the carousel settles on a page.
    void CheckCurrentPage();
    void CloseDialog() override;
    void DoBackButton() override;
    void OnKeyDown(eng::Key key) override;

private:
    eng::PageCarousel* Carousel() const;
    void TurnBy(int pages);
};
