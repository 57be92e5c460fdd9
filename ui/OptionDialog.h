#pragma once

#include "storage/UserDataManager.h"
#include "ui/UIDialog.h"

#include <string>
#include <string_view>

namespace eng {
class Image;
class SceneObject;
} // namespace eng

// The lobby's options: the music, sound and vibration switches, the language, the tutorial,
// the credits, the terms and privacy pages, a support mail and the cloud restore.
class OptionDialog : public UIDialog {
public:
    // Where the web buttons lead. Deployment settings, keyed as below.
    struct Links {
        static constexpr std::string_view kTermsKoreanKey = "terms_url_ko";
        static constexpr std::string_view kTermsEnglishKey = "terms_url_en";
        static constexpr std::string_view kPrivacyKoreanKey = "privacy_url_ko";
        static constexpr std::string_view kPrivacyEnglishKey = "privacy_url_en";
        static constexpr std::string_view kSupportMailKey = "support_mail";

        std::string termsKorean = "https://reefdash.app/terms/ko";
        std::string termsEnglish = "https://reefdash.app/terms/en";
        std::string privacyKorean = "https://reefdash.app/privacy/ko";
        std::string privacyEnglish = "https://reefdash.app/privacy/en";
        std::string supportMail = "support@reefdash.app";
    };
    static void SetLinks(Links links) { StoredLinks() = std::move(links); }
    static const Links& links() { return StoredLinks(); }

    eng::Ref<eng::Image> BgmBtn, SfxBtn, VibrateBtn; // each may be absent
    eng::Ref<eng::SceneObject> LanguageBtn;          // may be absent
    eng::Ref<eng::SceneObject> tosBtn, tosBtnForAos;
    eng::Ref<eng::SceneObject> privacyButton; // may be absent

    void Start() override;

    void BtnBgm();
    void BtnSfx();
    void BtnVibrate();
    void BtnLanguage();
    void BtnTOS();
    void BtnCs();
    void BtnHelp();
    void BtnCredit();
    void OnBtnCloud();
    void PrivacyButtonHandler();

    void RefreshBgmBtn();
    void RefreshSfxBtn();
    void RefreshVibrateBtn();
    void OnShowGameCenter(bool tryLogin);

    // Both cloud buttons' restore. What it brings shows through the entries the screens follow;
    // when there is nothing to bring (no signed-in player, nothing saved) a notice says why.
    static void RestoreWithNotice(eng::Component& owner, bool traceSteps);

    // The switches of both option dialogs: the picture of `entry`'s state, and the flip of it.
    static void ShowSwitch(UserDataManager::UserDataType entry, eng::Image* image);
    static void FlipSwitch(UIDialog& dialog, UserDataManager::UserDataType entry,
                           eng::Image* image);

private:
    void RefreshTexts();

    static Links& StoredLinks() {
        static Links stored;
        return stored;
    }
};
