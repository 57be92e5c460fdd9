/*
 * Runs the options panel on top of the saved user data. A tap writes an entry, and the refresh
 * methods that Start() ties to the entries redraw the switches and texts, so a change made
 * elsewhere, such as a cloud restore, shows the same way. The switch helpers and the restore with
 * its notices take their dialog or owner as an argument, so other screens can share them.
 */
#include "ui/OptionDialog.h"

#include "data/ResourceUtils.h"
#include "engine/core/Log.h"
#include "engine/device/Device.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "services/CloudSave.h"
#include "services/QorvGameCenter.h"
#include "ui/ConfirmDialog.h"
#include "ui/CreditDialog.h"
#include "ui/FollowUserData.h"
#include "ui/LoadingPanel.h"
#include "ui/StringSetter.h"
#include "ui/TutoDialog.h"
#include "ui/UIDialogManager.h"

namespace {
using Type = UserDataManager::UserDataType;

UserDataManager& User() {
    return *UserDataManager::instance();
}

// Vibration is the default case, so an entry without a case of its own would show the vibration
// pictures.
const char* SwitchPicture(Type entry, bool on) {
    switch (entry) {
    case Type::BgmVolume:
        return on ? "option/option_music_on" : "option/option_music_off";
    case Type::SoundVolume:
        return on ? "option/option_sound_on" : "option/option_sound_off";
    default:
        return on ? "option/option_vibration_on" : "option/option_vibration_off";
    }
}

// The dialog has already been made, or not, when this is called; it only reports the failure and
// the options stay usable.
void Open(bool made, const char* what) {
    if (!made) eng::Log::Warning(std::string("####> no ") + what + " dialog");
}
} // namespace

// Any value above 0 counts as on. A missing image is passed over, so callers need not check their
// fields.
void OptionDialog::ShowSwitch(Type entry, eng::Image* image) {
    if (image) Dovr::ResourceUtils::ChangeSprite(image, SwitchPicture(entry, User()[entry] > 0));
}

// Writes only 0 or 1, so a stored level is not kept: 3 turns into 0, and the next tap gives 1. The
// picture is redrawn here as well, which serves callers that do not follow the entry.
void OptionDialog::FlipSwitch(UIDialog& dialog, Type entry, eng::Image* image) {
    dialog.PlayClickSound();
    User()[entry] = User()[entry] > 0 ? 0 : 1;
    ShowSwitch(entry, image);
}

void OptionDialog::Start() {
    UIDialog::Start();
    // The two terms buttons lie in the same place, so exactly one is left active.
    if (tosBtn) tosBtn->SetActive(false);
    if (tosBtnForAos) tosBtnForAos->SetActive(true);
    if (privacyButton) privacyButton->SetActive(true);
    // The switches and texts follow their entries, so a restore shows at once.
    FollowUserData(*this, Type::BgmVolume, [this] { RefreshBgmBtn(); });
    FollowUserData(*this, Type::SoundVolume, [this] { RefreshSfxBtn(); });
    FollowUserData(*this, Type::IsVibrate, [this] { RefreshVibrateBtn(); });
    // Because of this, BtnLanguage() has only to write the entry.
    FollowUserData(*this, Type::Language, [this] { RefreshTexts(); });
}

void OptionDialog::RefreshTexts() {
    const bool korean = User()[Type::Language] > 0;
    // The language name carries no key of its own, so the reload below would not change it and it
    // is set by hand.
    if (eng::Text* name = LanguageBtn ? LanguageBtn->GetComponentInChildren<eng::Text>() : nullptr)
        name->text = StringSetter::LoadTextFromKey(korean ? "str.korean" : "str.english");
    // Reloads the keyed texts below this dialog only; other open screens have to follow the
    // language themselves.
    for (StringSetter* setter : gameObject().GetComponentsInChildren<StringSetter>())
        setter->ReLoad();
}

void OptionDialog::RefreshBgmBtn() {
    ShowSwitch(Type::BgmVolume, BgmBtn.get());
}

void OptionDialog::RefreshSfxBtn() {
    ShowSwitch(Type::SoundVolume, SfxBtn.get());
}

void OptionDialog::RefreshVibrateBtn() {
    ShowSwitch(Type::IsVibrate, VibrateBtn.get());
}

void OptionDialog::BtnBgm() {
    FlipSwitch(*this, Type::BgmVolume, BgmBtn.get());
}

void OptionDialog::BtnSfx() {
    FlipSwitch(*this, Type::SoundVolume, SfxBtn.get());
}

void OptionDialog::BtnVibrate() {
    FlipSwitch(*this, Type::IsVibrate, VibrateBtn.get());
}

void OptionDialog::BtnLanguage() {
    PlayClickSound();
    // These texts and the lobby's below follow the entry.
    User()[Type::Language] = User()[Type::Language] > 0 ? 0 : 1;
}

void OptionDialog::BtnTOS() {
    eng::Device::OpenURL(eng::Device::Language() == "ko" ? links().termsKorean
                                                         : links().termsEnglish);
}

void OptionDialog::PrivacyButtonHandler() {
    eng::Device::OpenURL(User()[Type::Language] > 0 ? links().privacyKorean
                                                    : links().privacyEnglish);
}

void OptionDialog::BtnCs() {
    PlayClickSound();
    eng::Device::OpenURL("mailto:" + links().supportMail + "?subject=");
}

void OptionDialog::BtnHelp() {
    PlayClickSound();
    Open(UIDialogManager::instance()->CreateDialog<TutoDialog>(), "tutorial");
}

void OptionDialog::BtnCredit() {
    PlayClickSound();
    Open(UIDialogManager::instance()->CreateDialog<CreditDialog>(), "credits");
}

void OptionDialog::OnBtnCloud() {
    RestoreWithNotice(*this, true);
}

// Needs nothing from an options dialog, only an owner for the restore, so another screen can call
// it with itself.
void OptionDialog::RestoreWithNotice(eng::Component& owner, bool traceSteps) {
    // Read before the restore starts, so the sign-in notice goes by the state at the time of the
    // tap.
    const bool signedIn =
        QorvLib::QorvGameCenter::instance()->DidGameCenterAuthenticationComplete();
    // The loading panel is shown and hidden by the restore through the first two callbacks. The
    // third is left empty, and the last one tells the player that the cloud holds nothing.
    CloudSave::instance()->Restore(
        owner, traceSteps, {LoadingPanel::Show, LoadingPanel::Hide, {}, [] {
                                ConfirmDialog::CreateConfirmDialog("str.cloud.empty", false);
                            }});
    // The restore itself does nothing at all then.
    if (!signedIn) ConfirmDialog::CreateConfirmDialog("str.cloud.signin", false);
}

void OptionDialog::OnShowGameCenter(bool) {
    eng::Log::Debug("####> OnShowGameCenter");
}
