/*
 * Overlays the settings files into one set of keys and pushes the values into the static settings
 * of the classes that use them. A read error or a refused prefs secret ends
 * ApplyDeploymentSettings before anything is applied; later refusals are logged, turn the result
 * false and let the rest go on. allow_insecure_http is parsed before the addresses it governs,
 * because RefusedAsPlainHttp reads the flag it leaves in g_allowInsecureHttp. That flag outlives
 * the call, so OverrideServiceUrl, run afterwards, judges the command line's address by the same
 * rule.
 */
#include "app/Deployment.h"

#include "engine/core/Log.h"
#include "engine/device/Device.h"
#include "engine/net/HttpClient.h"
#include "engine/net/WebAddress.h"
#include "services/AnalyticsSdkLayer.h"
#include "services/LoginManager.h"
#include "services/QorvGameCenter.h"
#include "storage/SecurityPlayerPrefs.h"
#include "ui/OptionDialog.h"
#include "ui/StorePage.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <string_view>
#include <tuple>

namespace app {
namespace {
// The last settings file's allow_insecure_http, for the command line's address that follows.
bool g_allowInsecureHttp = false;

// Characters are taken as unsigned char because isxdigit is undefined for the negative values a
// plain char can hold.
bool IsHex(std::string_view text, std::size_t digits) {
    return text.size() == digits && std::all_of(text.begin(), text.end(), [](unsigned char c) {
               return std::isxdigit(c) != 0;
           });
}

// "fb2d8d4159d1a476" -> 8 bytes; false for anything else.
bool ParseSalt(const std::string& hex, std::array<std::uint8_t, 8>& out) {
    // Checked before the first byte is written, so a refused salt leaves out untouched and
    // from_chars below has only valid digits to read.
    if (!IsHex(hex, 2 * out.size())) return false;
    // Byte i comes from characters 2i and 2i + 1: in the example above, i = 1 reads "2d" and gives
    // 45.
    for (std::size_t i = 0; i < out.size(); ++i)
        std::from_chars(hex.data() + 2 * i, hex.data() + 2 * i + 2, out[i], 16);
    return true;
}

// The three are one set: a salt refused alone must not leave new passwords in force (nor the
// other way round), or progress written meanwhile becomes unreadable once it is mended. So
// each is checked before any is applied; returns the first refused one's name.
std::string ApplyPrefsProtection(const util::SettingsFile& file) {
    auto a = file.Get("prefs_password_a"), b = file.Get("prefs_password_b"),
         salt = file.Get("prefs_salt");
    // A secret not given keeps its default from a fresh Settings, and a default password must pass
    // the same 32-digit check as a given one.
    SecurityPlayerPrefs::Settings settings;
    if (a) settings.passwordA = *a;
    if (b) settings.passwordB = *b;
    // Building this table already parses the salt into settings.salt; that is harmless on a
    // refusal, since settings is still a local copy.
    const std::tuple<const char*, bool, const char*> checks[] = {
        {"prefs_password_a", IsHex(settings.passwordA, 32), "32"},
        {"prefs_password_b", IsHex(settings.passwordB, 32), "32"},
        {"prefs_salt", !salt || ParseSalt(*salt, settings.salt), "16"},
    };
    for (auto [key, ok, digits] : checks) {
        if (!ok) {
            eng::Log::Error("Deployment settings: " + std::string(key) + " must be " + digits +
                            " hex digits; the game does not start");
            return key;
        }
    }
    // With none of the three given, Configure is not called and the secrets in force stay.
    if (a || b || salt) SecurityPlayerPrefs::Configure(settings); // each checked above
    return {};
}

bool ParseAllowInsecureHttp(const util::SettingsFile& file) {
    // Cleared first, so that neither a missing key nor a bad value keeps the permission of files
    // applied earlier.
    g_allowInsecureHttp = false;
    auto value = file.Get("allow_insecure_http");
    // The match is exact: "True" or "1" ends in the error below, with plain http still refused.
    if (!value || *value == "false") return true;
    if (*value == "true") {
        g_allowInsecureHttp = true;
        eng::Log::Warning("Deployment settings: allow_insecure_http is on; plain http goes to "
                          "other machines in clear (for test labs only)");
        return true;
    }
    eng::Log::Error("Deployment settings: allow_insecure_http must be true or false; plain http "
                    "stays refused to other machines");
    return false;
}

// A well-formed address that would go in clear over a network, where what it carries (the
// device id, account keys, progress, events) could be read on the way. Logged, naming where
// the address came from.
bool RefusedAsPlainHttp(const std::string& url, std::string_view source,
                        std::string_view consequence) {
    // False also for a malformed address: the caller's own check reports that one, so it is not
    // logged here as plain http. Only a well-formed address that is neither https nor loopback
    // gets past this test.
    if (g_allowInsecureHttp || !eng::IsWebAddress(url) ||
        eng::IsWebAddress(url, eng::WebScheme::HttpsOrLoopbackHttp)) {
        return false;
    }
    eng::Log::Error(std::string(source) +
                    " is plain http to another machine, so what it carries would cross the "
                    "network unencrypted; " +
                    std::string(consequence) +
                    " (allow_insecure_http = true allows it in a test lab)");
    return true;
}

constexpr std::string_view kNoService = "the player service is not used and the game plays offline";

bool ApplyPlayerService(const util::SettingsFile& file) {
    // Starts from the settings in force, so keys the file leaves out keep their values when the
    // whole set is handed back to Configure.
    LoginManager::Settings settings = LoginManager::settings();
    for (auto [key, field] : {std::pair{"REALM", &settings.REALM},
                              {"META_KEY_PREFIX", &settings.META_KEY_PREFIX},
                              {"CmsID", &settings.CmsID}}) {
        if (auto value = file.Get(key)) *field = *value;
    }
    // Only the address can be refused; the other settings still apply.
    bool taken = true;
    if (auto url = file.Get("PLAYER_API_URL")) {
        if (!eng::IsWebAddress(*url)) {
            eng::Log::Error("Deployment settings: PLAYER_API_URL must be an http(s) address with "
                            "a host; the built-in one stays");
            taken = false;
        } else {
            // An address refused as plain http is still stored, but with offline set. The flag is
            // assigned either way, so an accepted address also clears an offline left by an
            // earlier call.
            settings.offline =
                RefusedAsPlainHttp(*url, "Deployment settings: PLAYER_API_URL", kNoService);
            settings.PLAYER_API_URL = *url;
            taken = !settings.offline;
        }
    }
    // The authorities https peers are checked against, for a service whose certificate no
    // public one signed (a test lab's, a self-signed one).
    if (auto ca = file.Get("service_ca_file")) {
        // The error_code overload does not throw: a path that cannot be examined counts as no file
        // and is reported below.
        std::error_code error;
        if (std::filesystem::is_regular_file(*ca, error)) {
            eng::Http::SetCaFile(*ca);
        } else {
            eng::Log::Error("Deployment settings: service_ca_file is not a file; the system's "
                            "authorities stay");
            taken = false;
        }
    }
    LoginManager::Configure(settings);
    return taken;
}

// The options' web pages must be https: addresses; the support address is a plain mailbox
// (it becomes a mailto: link, so nothing that would add headers to it).
bool ApplyWebLinks(const util::SettingsFile& file) {
    using Links = OptionDialog::Links;
    // A copy of the links in force: a refused or absent key leaves its field alone, and SetLinks
    // then replaces them all at once.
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
        // Needs an '@' and none of the characters that have a meaning in a link: a mailbox
        // followed by "?subject=x" is refused for its '?', and '%' is barred because it could
        // encode the others.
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

DeploymentOutcome ApplyDeploymentSettings(const std::filesystem::path& path,
                                          util::SettingsFile::IfMissing ifMissing) {
    return ApplyDeploymentSettings(std::vector{path}, ifMissing);
}

std::vector<std::filesystem::path> DeploymentSettingsFiles() {
    constexpr const char* kName = "deployment.conf";
    return {eng::Device::ConfigDirectory() / kName, eng::Device::DataDirectory() / kName};
}

DeploymentOutcome ApplyDeploymentSettings(const std::vector<std::filesystem::path>& paths,
                                          util::SettingsFile::IfMissing ifMissing) {
    util::SettingsFile file;
    for (const auto& path : paths)
        file.Overlay(util::SettingsFile::Read(path, ifMissing));
    // Tested after all the files are overlaid and before any setting is handed on, so an
    // unreadable file leaves the game's settings as they were.
    if (!file.error.empty()) return {false, {}, file.error};
    for (const auto& problem : file.problems)
        eng::Log::Warning("Deployment settings: " + problem);
    // Serves only the warning below. A key that is read further on but missing here would take
    // effect and still be logged as ignored, so a new setting needs its name in both places.
    static const char* known[] = {"prefs_password_a", "prefs_password_b",
                                  "prefs_salt",       "store_page_url",
                                  "PLAYER_API_URL",   "REALM",
                                  "META_KEY_PREFIX",  "CmsID",
                                  "analytics_url",    "signed_in_player",
                                  "terms_url_ko",     "terms_url_en",
                                  "privacy_url_ko",   "privacy_url_en",
                                  "support_mail",     "allow_insecure_http",
                                  "service_ca_file"};
    for (const auto& [key, value] : file.values) {
        if (std::find(std::begin(known), std::end(known), key) == std::end(known))
            eng::Log::Warning("Deployment settings: unknown key \"" + key + "\" ignored");
    }
    if (std::string refused = ApplyPrefsProtection(file); !refused.empty())
        return {false, std::move(refused), {}};
    // Has to precede analytics_url and ApplyPlayerService, which both consult the flag it sets.
    bool ok = ParseAllowInsecureHttp(file);
    if (auto store = file.Get("store_page_url")) {
        if (eng::IsWebAddress(*store, eng::WebScheme::HttpsOnly)) {
            StorePage::Set(*store);
        } else {
            eng::Log::Error("Deployment settings: store_page_url must be an https: address; the "
                            "built-in one stays");
            ok = false;
        }
    }
    if (auto analytics = file.Get("analytics_url")) {
        // A malformed address passes this test and is left to SetUploadUrl, so a refusal is logged
        // once, with the reason that fits.
        if (RefusedAsPlainHttp(*analytics, "Deployment settings: analytics_url",
                               "events are not uploaded")) {
            ok = false;
        } else if (!AnalyticsSdkLayer::SetUploadUrl(*analytics)) {
            eng::Log::Error(
                "Deployment settings: analytics_url was refused; events are not uploaded");
            ok = false;
        }
    }
    if (auto player = file.Get("signed_in_player"))
        QorvLib::QorvGameCenter::SetLocalPlayer(*player);
    // The call stands left of &&, so it runs even when ok is already false; the other way round,
    // one refused setting would skip all of these.
    ok = ApplyPlayerService(file) && ok;
    ok = ApplyWebLinks(file) && ok;
    return {ok, {}, {}};
}

// Replaces just the address and offline in the settings in force, so it must follow
// ApplyDeploymentSettings, whose PLAYER_API_URL would otherwise overwrite it. An address refused
// as plain http is logged and turns offline on; the result is Configure's alone.
bool OverrideServiceUrl(const std::string& url) {
    LoginManager::Settings settings = LoginManager::settings();
    settings.PLAYER_API_URL = url;
    settings.offline = RefusedAsPlainHttp(url, "--service-url", kNoService);
    return LoginManager::Configure(settings);
}

} // namespace app
