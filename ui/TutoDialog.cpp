#include "ui/TutoDialog.h"

#include "data/ResourceUtils.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Image.h"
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

void SetDot(const std::vector<eng::Ref<eng::Image>>& dots, int index, const char* picture) {
    if (index < static_cast<int>(dots.size()) && dots[static_cast<std::size_t>(index)])
        Dovr::ResourceUtils::ChangeSprite(dots[static_cast<std::size_t>(index)].get(), picture);
}
} // namespace

void TutoDialog::Start() {
    UIDialog::Start();
    if (titleTxt) titleTxt->text = StringSetter::LoadTextFromKey("str.tuto1");
    SetDot(pages, 0, kCurrentDot);
    AnalyticsManager::instance().ProceedFunnelEvent(AnalyticsManager::FUNNEL_EVT::FN_TutoStart);
}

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

void TutoDialog::CloseDialog() {
    AnalyticsManager::instance().ProceedFunnelEvent(AnalyticsManager::FUNNEL_EVT::FN_TutoEnd);
    (*UserDataManager::instance())[UserDataManager::UserDataType::TutoCheck] = 1;
    UIDialog::CloseDialog();
}

void TutoDialog::DoBackButton() {
    CloseDialog(); // even when another dialog lies above
}
