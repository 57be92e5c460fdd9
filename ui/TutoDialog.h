#pragma once

#include "ui/UIDialog.h"

#include <vector>

namespace eng {
class Image;
class Text;
class Transform;
class SceneObject;
} // namespace eng

// The swipeable how-to-play pages. Closing it by any route through CloseDialog() records the
// tutorial as seen; the start button appears once the third page was reached.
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
};
