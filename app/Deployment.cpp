#include "app/Deployment.h"

#include "engine/core/Log.h"
#include "engine/net/WebAddress.h"
#include "services/AnalyticsSdkLayer.h"
#include "services/LoginManager.h"
#include "services/QorvGameCenter.h"
#include "storage/SecurityPlayerPrefs.h"
#include "ui/OptionDialog.h"
#include "ui/StorePage.h"
#include "util/SettingsFile.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>

namespace app {
namespace {
// "fb2d8d4159d1a476" -> 8 bytes; false for anything else.
bool ParseSalt(const std::string& hex, std::array<std::uint8_t, 8>& out) {
    if (hex.size() != 16) return false;
    for (std::size_t i = 0; i < 8; ++i) {
        auto [ptr, ec] = std::from_chars(hex.data() + 2 * i, hex.data() + 2 * i + 2, out[i], 16);
        if (ec != std::errc() || ptr != hex.data() + 2 * i + 2) return false;
    }
    return true;
}

bool ApplyPrefsProtection(const util::SettingsFile& file) {
    auto a = file.Get("prefs_password_a"), b = file.Get("prefs_password_b"),
         salt = file.Get("prefs_salt");
    if (!a && !b && !salt) return true;
    SecurityPlayerPrefs::Settings settings;
    if (a) settings.passwordA = *a;
    if (b) settings.passwordB = *b;
    if (salt && !ParseSalt(*salt, settings.salt)) {
        eng::Log::Error(
            "Deployment settings: prefs_salt must be 16 hex digits; the built-in salt stays");
        return false;
    }
    return SecurityPlayerPrefs::Configure(settings);
}

bool ApplyPlayerService(const util::SettingsFile& file) {
    LoginManager::Settings settings = LoginManager::settings();
    for (auto [key, field] : {std::pair{"PLAYER_API_URL", &settings.PLAYER_API_URL},
                              {"REALM", &settings.REALM},
                              {"META_KEY_PREFIX", &settings.META_KEY_PREFIX},
                              {"CmsID", &settings.CmsID}}) {
        if (auto value = file.Get(key)) *field = *value;
    }
    // Only the address can be refused; the other settings still apply.
    const bool addressTaken = eng::IsWebAddress(settings.PLAYER_API_URL);
    if (!addressTaken) {
        eng::Log::Error("Deployment settings: PLAYER_API_URL must be an http(s) address with a "
                        "host; the built-in one stays");
        settings.PLAYER_API_URL = LoginManager::settings().PLAYER_API_URL;
    }
    LoginManager::Configure(settings);
    return addressTaken;
}

// The options' web pages must be https: addresses; the support address is a plain mailbox
// (it becomes a mailto: link, so nothing that would add headers to it).
bool ApplyWebLinks(const util::SettingsFile& file) {
    using Links = OptionDialog::Links;
    Links links = OptionDialog::links();
    bool ok = true;
    for (auto [key, field] : {std::pair{Links::kTermsKoreanKey, &links.termsKorean},
                              {Links::kTermsEnglishKey, &links.termsEnglish},
                              {Links::kPrivacyKoreanKey, &links.privacyKorean},
                              {Links::kPrivacyEnglishKey, &links.privacyEnglish}}) {
        auto value = file.Get(key);
        if (!value) continue;
        if (eng::IsWebAddress(*value, eng::WebScheme::HttpsOnly)) {
            *field = *value;
        } else {
            eng::Log::Error("Deployment settings: " + std::string(key) +
                            " must be an https: address; the built-in one stays");
            ok = false;
        }
    }
    if (auto mail = file.Get(Links::kSupportMailKey)) {
        const bool plain = mail->find('@') != std::string::npos &&
                           mail->find_first_of("?&#%:/ \t") == std::string::npos;
        if (plain) {
            links.supportMail = *mail;
        } else {
            eng::Log::Error("Deployment settings: support_mail must be a plain mail address; "
                            "the built-in one stays");
            ok = false;
        }
    }
    OptionDialog::SetLinks(links);
    return ok;
}
} // namespace

bool ApplyDeploymentSettings(const std::filesystem::path& path) {
    auto file = util::SettingsFile::Read(path);
    for (const auto& problem : file.problems)
        eng::Log::Warning("Deployment settings: " + problem);
    static const char* known[] = {"prefs_password_a", "prefs_password_b",
                                  "prefs_salt",       "store_page_url",
                                  "PLAYER_API_URL",   "REALM",
                                  "META_KEY_PREFIX",  "CmsID",
                                  "analytics_url",    "signed_in_player",
                                  "terms_url_ko",     "terms_url_en",
                                  "privacy_url_ko",   "privacy_url_en",
                                  "support_mail"};
    for (const auto& [key, value] : file.values) {
        if (std::find(std::begin(known), std::end(known), key) == std::end(known))
            eng::Log::Warning("Deployment settings: unknown key \"" + key + "\" ignored");
    }
    bool ok = true;
    if (auto store = file.Get("store_page_url")) {
        if (eng::IsWebAddress(*store, eng::WebScheme::HttpsOnly)) {
            StorePage::Set(*store);
        } else {
            eng::Log::Error("Deployment settings: store_page_url must be an https: address; the "
                            "built-in one stays");
            ok = false;
        }
    }
    if (auto analytics = file.Get("analytics_url");
        analytics && !AnalyticsSdkLayer::SetUploadUrl(*analytics)) {
        eng::Log::Error("Deployment settings: analytics_url was refused; events are not uploaded");
        ok = false;
    }
    if (auto player = file.Get("signed_in_player"))
        QorvLib::QorvGameCenter::SetLocalPlayer(*player);
    ok = ApplyPlayerService(file) && ok;
    ok = ApplyWebLinks(file) && ok;
    return ApplyPrefsProtection(file) && ok;
}

bool OverrideServiceUrl(const std::string& url) {
    LoginManager::Settings settings = LoginManager::settings();
    settings.PLAYER_API_URL = url;
    return LoginManager::Configure(settings);
}

} // namespace app
