/*
 * Feeds settings files to app::ApplyDeploymentSettings and checks three things: what is then in
 * force, what the outcome reports and what the log says. The settings land in state reached
 * through static calls, which outlives a table row, so the loops reset what a row depends on and
 * the fixture restores the rest at the end. Apply writes the text to a temporary file and applies
 * it, while WrittenUnder finds out which secrets are in force by a trial write and read. The cases
 * separate a bad secret or an unreadable file, after which nothing else is applied, from a refused
 * address, which leaves the game without that service.
 */
#include "app/Deployment.h"

#include "engine/core/Log.h"
#include "engine/device/Device.h"
#include "engine/prefs/PlayerPrefs.h"
#include "services/AnalyticsSdkLayer.h"
#include "services/LoginManager.h"
#include "storage/SecurityPlayerPrefs.h"
#include "support/EngineFixture.h"
#include "support/TempDir.h"
#include "util/SettingsFile.h"

#include <fstream>
#include <gtest/gtest.h>
#include <optional>

using eng::Log;
using eng::LogCapture;

namespace {

// Each password is 32 hex digits; the refused rows below miss that form by length or by a single
// letter.
constexpr const char* kPasswordA = "00112233445566778899aabbccddeeff";
constexpr const char* kPasswordB = "ffeeddccbbaa99887766554433221100";
// Sixteen hex digits, two for each of the eight salt bytes: "01" gives 1 and "08" gives 8, which
// is the list assigned to custom.salt.
constexpr const char* kSalt = "0102030405060708";

// Each case writes its own settings file; what the game was configured with before is put
// back afterwards, so no case sees another's settings.
class DeploymentTest : public testing_support::EngineTest {
protected:
    // Members are initialised before this body runs, so _temp already exists when the preferences
    // database is opened inside it.
    DeploymentTest() { eng::PlayerPrefs::Open(_temp / "prefs.sqlite"); }
    ~DeploymentTest() override {
        // The body of the destructor runs before the members are destroyed, so _temp can still
        // take this file and _service can still be read. Applying a file can change LoginManager's
        // settings, hence the saved ones are put back after it.
        Apply("");
        LoginManager::Configure(_service);
        SecurityPlayerPrefs::Configure({});
        eng::PlayerPrefs::Close();
        eng::Device::SetUniqueIdentifierOverride(std::nullopt);
    }

    app::DeploymentOutcome Apply(const std::string& text) {
        const auto file = _temp / "deployment.conf";
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before it is read back. Opening it truncates, so nothing of an earlier text
        // remains.
        std::ofstream(file) << text;
        return app::ApplyDeploymentSettings(file);
    }

    // Whether progress written now reads back under `settings`: entries written under other
    // secrets read as absent.
    static bool WrittenUnder(const SecurityPlayerPrefs::Settings& settings) {
        // This write uses whatever secrets are in force on entry; the switch to `settings` comes
        // only afterwards. The caller is left with `settings` configured, so a loop has to
        // configure its starting secrets again for each row.
        SecurityPlayerPrefs::SetString("probe", "written");
        SecurityPlayerPrefs::Configure(settings);
        const bool readable = SecurityPlayerPrefs::GetString("probe", "") == "written";
        eng::PlayerPrefs::DeleteKey("probe");
        return readable;
    }

    // A copy taken while the fixture is built, before a test body can change the login settings.
    const LoginManager::Settings _service = LoginManager::settings();
    testing_support::TempDir _temp{"reefdash-deployment"};
};

TEST_F(DeploymentTest, ThePrefsSecretsAreTakenAllTogetherOrTheGameDoesNotStart) {
    // passwordsOnly keeps the default salt, which is what a file with both passwords and no salt
    // is expected to give.
    SecurityPlayerPrefs::Settings builtIn, custom, passwordsOnly;
    custom.passwordA = passwordsOnly.passwordA = kPasswordA;
    custom.passwordB = passwordsOnly.passwordB = kPasswordB;
    custom.salt = {1, 2, 3, 4, 5, 6, 7, 8};
    const std::string a = std::string("prefs_password_a = ") + kPasswordA + "\n";
    const std::string b = std::string("prefs_password_b = ") + kPasswordB + "\n";
    const std::string salt = std::string("prefs_salt = ") + kSalt + "\n";
    struct Case {
        const char* name;
        std::string file;
        const char* refused; // the setting named, or "" when the game starts
        SecurityPlayerPrefs::Settings inForce;
        const char* value; // a refused value, never to be logged
    };
    // The bad values are near misses. The signed salt is 16 characters long, a minus and 15
    // digits, so a length check alone would let it through; the short salt has 15 digits and the
    // long password 33. The last row shows that a key given with an empty value is refused, not
    // treated as absent.
    const Case cases[] = {
        {"none given", "", "", builtIn, nullptr},
        {"all valid", a + b + salt, "", custom, nullptr},
        {"passwords without a salt", a + b, "", passwordsOnly, nullptr},
        {"salt too short", a + b + "prefs_salt = 010203040506070\n", "prefs_salt", builtIn,
         "010203040506070"},
        {"salt not hex", a + b + "prefs_salt = 01020304050607zz\n", "prefs_salt", builtIn,
         "01020304050607zz"},
        {"salt signed", a + b + "prefs_salt = -102030405060708\n", "prefs_salt", builtIn,
         "-102030405060708"},
        {"password a too short", "prefs_password_a = abc123\n" + b + salt, "prefs_password_a",
         builtIn, "abc123"},
        {"password a not hex", "prefs_password_a = 00112233445566778899aabbccddeefg\n" + b + salt,
         "prefs_password_a", builtIn, "00112233445566778899aabbccddeefg"},
        {"password b too long", a + "prefs_password_b = ffeeddccbbaa998877665544332211000\n" + salt,
         "prefs_password_b", builtIn, "ffeeddccbbaa998877665544332211000"},
        {"password b alone and empty", "prefs_password_b =\n", "prefs_password_b", builtIn,
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // WrittenUnder left the previous row's secrets configured. Without this reset, "salt too
        // short" would start from the passwords of the row before it, though it expects the
        // built-in ones.
        SecurityPlayerPrefs::Configure(builtIn);
        LoginManager::Configure(_service);
        LogCapture log;
        // REALM is a valid setting added to each file as a witness: it shows whether the rest of
        // the file was applied or held back with the refused secret.
        const app::DeploymentOutcome outcome = Apply(c.file + "REALM = lab_realm\n");
        EXPECT_EQ(outcome.refusedSecret, c.refused);
        EXPECT_TRUE(WrittenUnder(c.inForce));
        const bool starts = std::string(c.refused).empty();
        EXPECT_EQ(outcome.allTaken, starts);
        // Nothing else is applied when the game is not to start.
        EXPECT_EQ(LoginManager::settings().REALM, starts ? "lab_realm" : _service.REALM);
        if (!starts) {
            EXPECT_EQ(log.Count(std::string("Deployment settings: ") + c.refused + " must be",
                                Log::Level::Error),
                      1);
        }
        // The row with the empty password has no text to search for, so it carries a null pointer
        // and skips this check.
        if (c.value) {
            EXPECT_FALSE(log.Contains(c.value)) << "a secret's value was logged";
        }
    }
}

TEST_F(DeploymentTest, PlainHttpGoesOnlyToThisMachineUnlessATestLabAllowsIt) {
    struct Case {
        std::string file;
        const char* inForce; // "": no service
        bool allTaken;
        int refusals; // "plain http to another machine" lines
    };
    // The host must match as a whole: 127.0.0.1.example.org merely begins like the loopback
    // address and is refused. "yes" does not count as true. The permission stands below the
    // address in its row, so the address cannot be judged until the whole file is read. An
    // accepted address loses its trailing slash.
    const Case cases[] = {
        {"PLAYER_API_URL = http://players.example.org\n", "", false, 1},
        {"PLAYER_API_URL = HTTP://Players.Example.org:80/\n", "", false, 1},
        {"PLAYER_API_URL = http://127.0.0.1.example.org\n", "", false, 1},
        {"PLAYER_API_URL = http://localhost.example.org\n", "", false, 1},
        {"PLAYER_API_URL = http://players.example.org\nallow_insecure_http = false\n", "", false,
         1},
        {"PLAYER_API_URL = http://players.example.org\nallow_insecure_http = yes\n", "", false, 1},
        {"PLAYER_API_URL = http://players.example.org\nallow_insecure_http = true\n",
         "http://players.example.org", true, 0},
        {"PLAYER_API_URL = http://127.0.0.1:9000/\n", "http://127.0.0.1:9000", true, 0},
        {"PLAYER_API_URL = http://localhost:9000\n", "http://localhost:9000", true, 0},
        {"PLAYER_API_URL = http://[::1]:9000\n", "http://[::1]:9000", true, 0},
        {"PLAYER_API_URL = https://players.example.org\n", "https://players.example.org", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // The saved settings hold a usable address, so an empty one after Apply shows that the
        // refusal cleared it, not that it was never set.
        LoginManager::Configure(_service);
        LogCapture log;
        EXPECT_EQ(Apply(c.file).allTaken, c.allTaken);
        EXPECT_EQ(LoginManager::settings().PLAYER_API_URL, c.inForce);
        EXPECT_EQ(log.Count("PLAYER_API_URL is plain http to another machine", Log::Level::Error),
                  c.refusals);
    }
}

TEST_F(DeploymentTest, TheCommandLineAddressFollowsTheSameRule) {
    struct Case {
        std::string file;
        const char* url;
        bool taken;
        const char* inForce;
    };
    // `taken` and `inForce` are separate answers. Plain http to another machine returns true yet
    // leaves no service, while the ftp address returns false and leaves the earlier address
    // standing.
    const Case cases[] = {
        {"", "http://players.example.org", true, ""},
        {"allow_insecure_http = true\n", "http://players.example.org", true,
         "http://players.example.org"},
        {"", "http://127.0.0.1:8484", true, "http://127.0.0.1:8484"},
        {"", "https://players.example.org", true, "https://players.example.org"},
        // The settings file's refusal does not stick to an address given after it.
        {"PLAYER_API_URL = http://players.example.org\n", "https://players.example.org", true,
         "https://players.example.org"},
        {"", "ftp://players.example.org", false, "http://127.0.0.1:8484"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.url) + " after \"" + c.file + "\"");
        LoginManager::Configure(_service);
        LogCapture log;
        // The outcome is ignored because one row's file is meant to be refused.
        Apply(c.file);
        // Puts back the saved address, so that the result comes from the override alone. The
        // permission for plain http is expected to survive this, as the second row shows.
        LoginManager::Configure(_service);
        EXPECT_EQ(app::OverrideServiceUrl(c.url), c.taken);
        EXPECT_EQ(LoginManager::settings().PLAYER_API_URL, c.inForce);
    }
}

// With the address refused the game plays offline: a request fails within the frame, with
// the refusal in the log, instead of waiting on a network.
TEST_F(DeploymentTest, ARefusedServiceFailsRequestsAtOnce) {
    LogCapture log;
    Apply("PLAYER_API_URL = http://players.example.org\n");
    eng::Device::SetUniqueIdentifierOverride("device-7");
    // Optional, so that a callback that never came can be told from one that came with an empty
    // reply.
    std::optional<std::string> reply;
    LoginManager::instance()->RegisterToPlayerAPI([&reply](const std::string& r) { reply = r; });
    Step(2);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(*reply, "");
    EXPECT_TRUE(log.Contains("PlayerAPI Failed.player/register"));
}

// A file that cannot be read is not half applied: nothing of it is, and the outcome names it,
// so that the game stops instead of running without the settings its operator meant.
TEST_F(DeploymentTest, AFileThatCannotBeReadAppliesNothing) {
    LoginManager::Configure(_service);
    const auto big = _temp / "big.conf";
    // The first line takes 18 bytes, so the file exceeds the limit by exactly that much. The valid
    // setting comes first, where a reader that applied lines as it went would already have taken
    // it.
    std::ofstream(big) << "REALM = lab_realm\n" << std::string(util::SettingsFile::kMaxBytes, '#');
    const auto outcome = app::ApplyDeploymentSettings(big, util::SettingsFile::IfMissing::Error);
    EXPECT_FALSE(outcome.allTaken);
    // rfind with position 0 can match only at the start, so this tests that the message begins
    // with the file's path.
    EXPECT_EQ(outcome.unreadable.rfind(big.string() + ": is larger than", 0), 0u)
        << outcome.unreadable;
    EXPECT_EQ(LoginManager::settings().REALM, _service.REALM);

    // The same line, made on a system that starts files with a byte-order mark.
    EXPECT_TRUE(Apply("\xEF\xBB\xBFREALM = lab_realm\r\n").unreadable.empty());
    // Holds only if the mark is not read as part of the first key and the carriage return is not
    // kept in the value.
    EXPECT_EQ(LoginManager::settings().REALM, "lab_realm");
}

TEST_F(DeploymentTest, TheAnalyticsAddressFollowsTheSameRule) {
    struct Case {
        std::string file;
        bool allTaken;
        int refusals;
    };
    const Case cases[] = {
        {"analytics_url = http://events.example.org/collect\n", false, 1},
        {"analytics_url = http://events.example.org/collect\nallow_insecure_http = true\n", true,
         0},
        {"analytics_url = http://127.0.0.1:9100/collect\n", true, 0},
        {"analytics_url = https://events.example.org/collect\n", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        LogCapture log;
        EXPECT_EQ(Apply(c.file).allTaken, c.allTaken);
        EXPECT_EQ(log.Count("analytics_url is plain http to another machine", Log::Level::Error),
                  c.refusals);
        // The upload address belongs to AnalyticsSdkLayer, which LoginManager::Configure does not
        // restore, so each row clears it itself.
        AnalyticsSdkLayer::SetUploadUrl("");
    }
}

} // namespace
