#include "ui/LobbyDialog.h"

#include "data/PlayerCharacter.h"
#include "data/ResourceUtils.h"
#include "engine/core/Log.h"
#include "engine/device/Device.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/PageCarousel.h"
#include "engine/ui/Text.h"
#include "services/AnalyticsManager.h"
#include "storage/QorvGameProperty.h"
#include "storage/UserDataManager.h"
#include "ui/ConfirmDialog.h"
#include "ui/FollowUserData.h"
#include "ui/OptionDialog.h"
#include "ui/StringSetter.h"
#include "ui/UIDialogManager.h"
#include "util/CheckedInt.h"
#include "util/NumberText.h"

#include <string>

namespace {
using Type = UserDataManager::UserDataType;
using Step = ConfirmDialog::ConfirmStep;
constexpr const char* kPermissionCheck = "permission_check";

UserDataManager& User() {
    return *UserDataManager::instance();
}

// A message with a lone ok button that closes it.
void Notice(std::string_view key) {
    ConfirmDialog* confirm = ConfirmDialog::CreateConfirmDialog(key, false);
    if (!confirm) {
        eng::Log::Warning("####> no confirmation for " + std::string(key));
        return;
    }
    eng::Ref<ConfirmDialog> asked(confirm);
    confirm->confirmStep
        .Subscribe([asked](Step step) {
            if (step == Step::Confirm && asked) asked->CloseDialog();
        })
        .AddTo(confirm->gameObject());
}

// Once a session: the player can only make room outside the game, and the progress waits in
// memory meanwhile, so a notice at every visit would only stand between them and a run.
bool g_toldOutOfSpace = false;

void TellWhenOutOfSpace(eng::SceneObject& lobby) {
    eng::PlayerPrefs::OutOfSpace()
        .Subscribe([](const bool& full) {
            if (!full || g_toldOutOfSpace) return;
            g_toldOutOfSpace = true;
            Notice("str.save.full");
        })
        .AddTo(lobby);
}
} // namespace

// Before the carousel starts, so that it starts on the chosen page.
void LobbyDialog::Awake() {
    UIDialog::Awake();
    FollowUserData(*this, Type::CurrentCharacter, [this] { ShowCurrentCharacter(); });
}

void LobbyDialog::Start() {
    UIDialog::Start();
    if (gameCenterBtn) gameCenterBtn->gameObject().SetActive(false);
    AnalyticsManager::instance().ProceedFunnelEvent(AnalyticsManager::FUNNEL_EVT::FN_InLobby);
    FollowUserData(*this, Type::Language, [this] { RefreshTitleLogo(); });
    FollowUserData(*this, Type::IsOpenCrazyMode, [this] { UncoverCrazyMode(); });
    for (Type entry :
         {Type::Language, Type::IsOpenCrazyMode, Type::BestScore, Type::BestScoreInCrazyMode})
        FollowUserData(*this, entry, [this] { ShowBestScore(); });
    FollowUnlocks();
    CheckPermission();
    TellWhenOutOfSpace(gameObject());
}

void LobbyDialog::FollowUnlocks() {
    if (!scrollContents) return;
    for (int i = 1; i < scrollContents->childCount(); ++i) {
        const Dovr::PlayerCharacter* row = Dovr::PlayerCharacterData::Get(std::to_string(i));
        Type entry;
        if (row && UserDataManager::FromName(row->userdata, entry))
            FollowUserData(*this, entry, [this] { CheckUnlockCharacters(); });
    }
    CheckUnlockCharacters(); // rows that need no unlock
}

// The carousel's own settling writes the page it shows: that write moves nothing.
void LobbyDialog::ShowCurrentCharacter() {
    if (!scrollSnap) return;
    const int chosen = util::WholePart(User()[Type::CurrentCharacter]).value_or(0);
    if (chosen != scrollSnap->currentPage()) scrollSnap->GoToPage(chosen);
}

void LobbyDialog::UncoverCrazyMode() {
    if (crazyModeDarkBtn) crazyModeDarkBtn->SetActive(!(User()[Type::IsOpenCrazyMode] > 0));
}

// The entries' names are crossed: BestScoreInCrazyMode holds the normal best. A locked crazy
// mode cannot be the one last played, whatever a restore brought.
void LobbyDialog::ShowBestScore() {
    if (!bestScoreTxt) return;
    const bool crazy = User().IsHellMode && User()[Type::IsOpenCrazyMode] > 0;
    const double best = User()[crazy ? Type::BestScore : Type::BestScoreInCrazyMode];
    bestScoreTxt->text = StringSetter::LoadTextFromKey("str.best") + " " + NumberText(best);
}

void LobbyDialog::RefreshTitleLogo() {
    if (logoSprite)
        Dovr::ResourceUtils::ChangeSprite(logoSprite.get(), User()[Type::Language] > 0
                                                                ? "title/title_logo_kr"
                                                                : "title/title_logo");
    // The carousel's hidden pages too: their names must follow when they come into view.
    for (StringSetter* setter : gameObject().GetComponentsInChildren<StringSetter>(true))
        setter->ReLoad();
}

void LobbyDialog::CheckUnlockCharacters() {
    if (!scrollContents) return;
    for (int i = 1; i < scrollContents->childCount(); ++i) {
        eng::Transform* page = scrollContents->GetChild(i);
        if (page->childCount() == 0) continue;
        page->GetChild(0)->gameObject().SetActive(
            !Dovr::PlayerCharacter::IsChacracterUnlock(std::to_string(i)));
    }
}

void LobbyDialog::CheckPermission() {
    if (!permission) return;
    if (!QorvLib::QorvGameProperty::instance()->GetBool(kPermissionCheck, false) &&
        eng::Device::Language() == "ko")
        permission->SetActive(true);
}

void LobbyDialog::PermissionButtonHandler() {
    // Flushed at once: a notice acknowledged must stay so after a killed process.
    QorvLib::QorvGameProperty::instance()->SetBool(kPermissionCheck, true, true);
    if (permission) permission->SetActive(false);
}

void LobbyDialog::GetCurrentCharacter() {
    if (!scrollContents) return;
    for (int i = 0; i < scrollContents->childCount(); ++i) {
        if (!scrollContents->GetChild(i)->gameObject().activeInHierarchy()) continue;
        User()[Type::CurrentCharacter] = i;
        return;
    }
}

void LobbyDialog::OnBtnPlayGame() {
    StartRun(false);
}

void LobbyDialog::OnBtnPlayHell() {
    StartRun(true);
}

void LobbyDialog::StartRun(bool hellMode) {
    PlayClickSound();
    if (!Dovr::PlayerCharacter::IsChacracterUnlock(NumberText(User()[Type::CurrentCharacter]))) {
        Notice("str.cant.play.character");
        return;
    }
    User()[Type::GamePlayPerDay] = User()[Type::GamePlayPerDay] + 1;
    User().IsHellMode = hellMode;
    CloseDialog();
}

void LobbyDialog::BtnLockedStage() {
    Notice("str.crazy.open");
}

void LobbyDialog::OnBtnOption() {
    PlayClickSound();
    if (!UIDialogManager::instance()->CreateDialog<OptionDialog>())
        eng::Log::Warning("####> no options dialog");
}

void LobbyDialog::OnBtnGameCenter() {
    OnShowGameCenter(false);
}

void LobbyDialog::OnShowGameCenter(bool) {
    eng::Log::Debug("####> OnShowGameCenter");
}

void LobbyDialog::OnBtnCloud() {
    OptionDialog::RestoreWithNotice(*this, false);
}

void LobbyDialog::DoBackButton() {
    if (!ConfirmDialog::AskToQuit()) eng::Log::Warning("####> no confirmation for str.quit");
}
