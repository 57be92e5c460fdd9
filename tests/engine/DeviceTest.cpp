/*
 * These tests cover what the game asks of the desktop: language, folders, a lasting identifier,
 * links, vibration, quitting and the clock. Device keeps its settings for the whole process, so
 * the fixture resets it around each test and points the configuration at a temporary folder. An
 * identifier that is already stored is used; otherwise it is derived from a private secret, the
 * machine's id, the user and a namespace, then stored. Tests reach that path both through Device
 * and through the identity functions directly. Captured logs show which warnings were given and
 * that identifiers and secrets stay out of them.
 */
#include "engine/device/Device.h"

#include "engine/app/EngineConfig.h"
#include "engine/backend/sdl/SdlUrlOpener.h"
#include "engine/core/Log.h"
#include "engine/device/DeviceIdentity.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

using eng::Clock;
using eng::Device;
using eng::LocalDateTime;
using eng::Log;
using eng::LogCapture;
namespace fs = std::filesystem;
namespace identity = eng::device_identity;
using testing_support::ScopedEnv;
using namespace std::chrono_literals;

namespace {

// A file that cannot be opened reads as empty text, so callers treat a missing file like an empty
// one.
std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The temporary stream closes at the end of the statement, so the text is in the file when this
// returns. A new file gets the default mode, which the secret tests use as one that others can
// read.
void WriteText(const fs::path& file, std::string_view text) {
    std::ofstream(file, std::ios::binary) << text;
}

// A stored secret is reused only if no other user could read it, so tests that expect reuse must
// write it with this mode.
void WritePrivate(const fs::path& file, std::string_view text) {
    WriteText(file, text);
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
}

// The namespace the game's identifiers are made in.
constexpr std::string_view kNamespace = "reefdash-device-v1";

// This has to match the form the identity code uses itself, such as "uid:1000", because tests
// derive the expected identifier from it.
std::string ThisUser() {
    return "uid:" + std::to_string(getuid());
}

// Gives the first of the two files that holds more than white space, without its trailing newline,
// or empty text if neither does. The result must equal what Device finds, since a test repeats the
// derivation with it.
std::string SystemMachineId() {
    for (const char* file : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        std::string text = ReadText(file);
        // The cast is needed because isspace is undefined for negative values, which a plain char
        // may hold.
        while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
            text.pop_back();
        }
        if (!text.empty()) return text;
    }
    return {};
}

// An empty text would be found in the first captured line, so a caller must leave out a value that
// may be empty.
bool LogMentions(const LogCapture& capture, std::string_view secret) {
    for (const auto& line : capture.Lines()) {
        if (line.text.find(secret) != std::string::npos) return true;
    }
    return false;
}

// Children of this process that have ended but were not waited for.
int ZombieChildren() {
    int zombies = 0;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        // Only the folders named by a number are processes.
        if (!std::all_of(name.begin(), name.end(), ::isdigit)) continue;
        // A process may end between the listing and this read; its text is then empty and it is
        // skipped below.
        const std::string stat = ReadText(entry.path() / "stat");
        // The command name stands in parentheses and may itself hold spaces or a ")", so only the
        // last one marks its end. From "12 (a) b) Z 7" the scan below then reads state Z and
        // parent 7.
        const size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        char state = 0;
        int parent = 0;
        if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent) == 2 &&
            parent == getpid() && state == 'Z') {
            ++zombies;
        }
    }
    return zombies;
}

class DeviceTest : public testing::Test {
protected:
    void TearDown() override { Device::Reset(); }
    // The reset before the test guards against state left by code outside this fixture, and the
    // folder keeps the secret out of the user's real configuration.
    void SetUp() override {
        Device::Reset();
        Device::SetConfigDirectory(_config);
    }
    // What a new process of this user would see for the data directory `dir`.
    std::string IdentifierInFreshProcess(const fs::path& dir) {
        // Reset forgets the identifier held in memory along with both folders, so the folders are
        // set again and the answer has to come from the files.
        Device::Reset();
        Device::SetConfigDirectory(_config);
        Device::SetDataDirectory(dir);
        return Device::UniqueIdentifier();
    }

    testing_support::TempDir _temp{"reefdash-device"};
    fs::path _dir = _temp.path();
    // Only the path is made here. The folder itself is left for the code under test to create, so
    // that its mode can be checked.
    fs::path _config = _dir / "config";
};

constexpr fs::perms kOwnerOnly = fs::perms::owner_read | fs::perms::owner_write;

TEST_F(DeviceTest, LanguageComesFromTheFirstLocaleVariableSet) {
    struct Case {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        const char* expected;
    };
    // The order is LC_ALL, LC_MESSAGES, LANG. An empty value counts as unset, so {"",
    // "ko_KR.UTF-8", "en_US"} gives ko, while "C" counts as set and gives en even with a Korean
    // LANG. The language is the leading letters in lower case, as de from "de_DE@euro"; "12_34"
    // has none and falls back to en.
    const Case cases[] = {
        {nullptr, nullptr, "ko_KR.UTF-8", "ko"},
        {nullptr, nullptr, "en_US.UTF-8", "en"},
        {nullptr, nullptr, "de_DE@euro", "de"},
        {nullptr, nullptr, "fil_PH", "fil"},
        {nullptr, nullptr, "KO", "ko"},
        {nullptr, nullptr, "C", "en"},
        {nullptr, nullptr, "C.UTF-8", "en"},
        {nullptr, nullptr, "POSIX", "en"},
        {nullptr, nullptr, "", "en"},
        {nullptr, nullptr, nullptr, "en"},
        {nullptr, nullptr, "12_34", "en"},
        {"en_US.UTF-8", "ko_KR.UTF-8", "ko_KR.UTF-8", "en"},
        {"C", nullptr, "ko_KR.UTF-8", "en"},
        {"", "ko_KR.UTF-8", "en_US", "ko"},
        {nullptr, "ja_JP", "ko_KR", "ja"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("LC_ALL=") + (c.lcAll ? c.lcAll : "(unset)") +
                     " LC_MESSAGES=" + (c.lcMessages ? c.lcMessages : "(unset)") +
                     " LANG=" + (c.lang ? c.lang : "(unset)"));
        // All three are set in every round, null meaning unset, so the locale of the machine
        // running the tests has no say.
        ScopedEnv lcAll("LC_ALL", c.lcAll);
        ScopedEnv lcMessages("LC_MESSAGES", c.lcMessages);
        ScopedEnv lang("LANG", c.lang);
        EXPECT_EQ(Device::Language(), c.expected);
    }
}

TEST_F(DeviceTest, LanguageOverrideWinsUntilCleared) {
    // The locale is pinned so that the answer after clearing the override is known.
    ScopedEnv lcAll("LC_ALL", "en_US.UTF-8");
    Device::SetLanguageOverride("ko");
    EXPECT_EQ(Device::Language(), "ko");
    Device::SetLanguageOverride(std::nullopt);
    EXPECT_EQ(Device::Language(), "en");
}

TEST_F(DeviceTest, DataDirectoryFollowsXdgThenHomeAndIsCreated) {
    const std::string xdg = (_dir / "xdg").string();
    const std::string home = (_dir / "home").string();
    struct Case {
        const char* xdgDataHome;
        fs::path expected;
    };
    const std::string folder = eng::Configuration().dataFolderName;
    // An empty or relative XDG_DATA_HOME is ignored, as the XDG rules ask, and the folder under
    // HOME is used.
    const Case cases[] = {
        {xdg.c_str(), _dir / "xdg" / folder},
        {nullptr, _dir / "home" / ".local/share" / folder},
        {"", _dir / "home" / ".local/share" / folder},
        {"relative/data", _dir / "home" / ".local/share" / folder},
    };
    ScopedEnv homeEnv("HOME", home.c_str());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xdgDataHome ? c.xdgDataHome : "(unset)");
        // Without the reset the folder found in the round before could answer for this one.
        Device::Reset();
        ScopedEnv xdgEnv("XDG_DATA_HOME", c.xdgDataHome);
        EXPECT_EQ(Device::DataDirectory(), c.expected);
        EXPECT_TRUE(fs::is_directory(c.expected));
    }
    // A folder set by hand wins over the environment and is created as well.
    Device::SetDataDirectory(_dir / "flag");
    EXPECT_EQ(Device::DataDirectory(), _dir / "flag");
    EXPECT_TRUE(fs::is_directory(_dir / "flag"));
}

TEST_F(DeviceTest, IdentifierIsStableAcrossCallsAndProcessesAndKeptPrivate) {
    Device::SetDataDirectory(_dir / "data");
    const std::string id = Device::UniqueIdentifier();
    EXPECT_TRUE(identity::IsWellFormed(id)) << "not 64 hex digits";
    EXPECT_EQ(Device::UniqueIdentifier(), id);
    const fs::path file = _dir / "data" / "device_id";
    // The file holds the 64 hex digits and a newline, while the value returned has no newline.
    EXPECT_EQ(ReadText(file), id + "\n");
    EXPECT_EQ(fs::status(file).permissions(), kOwnerOnly);
    EXPECT_EQ(fs::status(_config / "device_secret").permissions(), kOwnerOnly);
    EXPECT_EQ(fs::status(_config).permissions(), fs::perms::owner_all) << "the secret's folder";
    // Here the stored file answers; the derivation without it is tested further down.
    EXPECT_EQ(IdentifierInFreshProcess(_dir / "data"), id);
}

TEST_F(DeviceTest, ConfigDirectoryFollowsXdgThenHome) {
    const std::string xdg = (_dir / "xdg").string();
    const std::string home = (_dir / "home").string();
    const std::string folder = eng::Configuration().configFolderName;
    struct Case {
        const char* xdgConfigHome;
        fs::path expected;
    };
    const Case cases[] = {
        {xdg.c_str(), _dir / "xdg" / folder},
        {nullptr, _dir / "home" / ".config" / folder},
        {"relative/config", _dir / "home" / ".config" / folder},
    };
    ScopedEnv homeEnv("HOME", home.c_str());
    // Only the path is compared here; unlike the data folder, its existence is not asked for.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xdgConfigHome ? c.xdgConfigHome : "(unset)");
        Device::Reset();
        ScopedEnv xdgEnv("XDG_CONFIG_HOME", c.xdgConfigHome);
        EXPECT_EQ(Device::ConfigDirectory(), c.expected);
    }
    Device::SetConfigDirectory(_dir / "flag");
    EXPECT_EQ(Device::ConfigDirectory(), _dir / "flag");
}

TEST_F(DeviceTest, TheSecretKeepsTheIdentifierAcrossAReinstall) {
    // The capture starts before the first identifier is made, so the lines logged while the secret
    // is created are searched too.
    LogCapture capture;
    const std::string id = IdentifierInFreshProcess(_dir / "first");
    // The stored identifier goes with the folder, so the next one has to be derived again from the
    // secret, which lives in the configuration folder.
    fs::remove_all(_dir / "first");
    EXPECT_EQ(IdentifierInFreshProcess(_dir / "first"), id);
    EXPECT_EQ(IdentifierInFreshProcess(_dir / "elsewhere"), id);
    const std::string secret = ReadText(_config / "device_secret");
    // The last character is the newline; what remains must be 64 hex digits.
    ASSERT_TRUE(identity::IsWellFormed(secret.substr(0, secret.size() - 1)));
    const std::string machineId = SystemMachineId();
    // Repeating the derivation by hand proves which inputs the identifier depends on: the secret's
    // digits, the configured namespace, the machine's id and the user.
    EXPECT_EQ(id,
              identity::Derive(secret.substr(0, 64), eng::Configuration().deviceIdentityNamespace,
                               machineId, ThisUser()));
    EXPECT_FALSE(LogMentions(capture, id));
    EXPECT_FALSE(LogMentions(capture, secret.substr(0, 64)));
    // An empty machine id would be found in any text, so these checks make sense only when there
    // is one.
    if (!machineId.empty()) {
        EXPECT_EQ(id.find(machineId), std::string::npos);
        EXPECT_FALSE(LogMentions(capture, machineId));
    }

    // Another user (or this one with the secret gone) computes another identifier from all
    // that the machine shows everyone.
    fs::remove(_config / "device_secret");
    // The data folder is a new one, so no stored identifier can answer, and the new random secret
    // leads to another result.
    EXPECT_NE(IdentifierInFreshProcess(_dir / "third"), id);
}

TEST_F(DeviceTest, DerivationIsPinnedAndSeparatesSecretsMachinesAndUsers) {
    // Pinned because a change would give every installation whose identifier is not yet
    // stored another identity. It was once a bare hash of what every local user can read; it
    // is keyed now, and identifiers already stored are kept as they are.
    const std::string secret("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");
    const std::string other(64, 'f');
    EXPECT_EQ(identity::Derive(secret, kNamespace, "machine-a", "uid:1000"),
              "0f5c3ee6933d576f5deff5fe86907224c0c006c73e8f1c502c9248ccf1074909");
    const std::string base = identity::Derive(secret, kNamespace, "machine-a", "uid:1000");
    // Each comparison changes one input and keeps the other three, so a derivation that ignored
    // any of them would fail here.
    EXPECT_NE(identity::Derive(other, kNamespace, "machine-a", "uid:1000"), base);
    EXPECT_NE(identity::Derive(secret, kNamespace, "machine-b", "uid:1000"), base);
    EXPECT_NE(identity::Derive(secret, kNamespace, "machine-a", "uid:1001"), base);
    EXPECT_NE(identity::Derive(secret, "other-device-v1", "machine-a", "uid:1000"), base);
}

TEST_F(DeviceTest, StoredIdentifierIsTrustedOnlyWhenWellFormed) {
    const fs::path file = _dir / "device_id";
    const fs::path secretFile = _config / "device_secret";
    const fs::path machineIdFile = _dir / "machine-id";
    // The newline must be dropped when the file is read, since the expected value below is derived
    // from plain "abc".
    WriteText(machineIdFile, "abc\n");

    // Kept as it was stored, whatever it was made from: the player's account hangs on it.
    WriteText(file, std::string(64, 'A') + "\n");
    // Upper-case digits are accepted and come back in lower case, so one identifier has one
    // spelling.
    EXPECT_EQ(identity::LoadOrCreate(file, secretFile, {machineIdFile}, kNamespace),
              std::string(64, 'a'));
    EXPECT_FALSE(fs::exists(secretFile)) << "no secret is made for an identifier kept";

    // This call creates the secret. The rounds below find the same one, which is why a single
    // expected value serves them all.
    const std::string derived =
        identity::Derive(identity::LoadOrCreateSecret(secretFile), kNamespace, "abc", ThisUser());

    // The last entry has the right length, 32 + 1 + 31 = 64, and fails only for the space inside
    // it, so checking the length alone would not do.
    const std::string malformed[] = {"",
                                     "xyz",
                                     std::string(63, 'a'),
                                     std::string(65, 'a'),
                                     std::string(64, 'g'),
                                     std::string(32, 'a') + " " + std::string(31, 'a')};
    for (const std::string& content : malformed) {
        SCOPED_TRACE("stored: \"" + content + "\"");
        // The round before left a good identifier in the file, so the bad content has to be
        // written anew each time.
        WriteText(file, content);
        LogCapture capture;
        EXPECT_EQ(identity::LoadOrCreate(file, secretFile, {machineIdFile}, kNamespace), derived);
        EXPECT_EQ(capture.Count("holds no device identifier", Log::Level::Warning), 1);
        // The bad content is replaced, so the warning does not come back at the next start.
        EXPECT_EQ(ReadText(file), derived + "\n");
    }
}

TEST_F(DeviceTest, WithoutAMachineIdTheSecretAloneMakesTheIdentifier) {
    const fs::path file = _dir / "device_id";
    const fs::path secretFile = _config / "device_secret";
    WriteText(_dir / "empty", " \n");
    // None of these yields a machine id: one does not exist, one holds only white space and one is
    // a folder.
    const std::vector<fs::path> none = {_dir / "missing", _dir / "empty", _dir};
    const std::string id = identity::LoadOrCreate(file, secretFile, none, kNamespace);
    EXPECT_TRUE(identity::IsWellFormed(id));
    // With the stored identifier gone, an equal result can only come from deriving it again with
    // the same secret.
    fs::remove(file);
    EXPECT_EQ(identity::LoadOrCreate(file, secretFile, none, kNamespace), id);
    fs::remove(file);
    fs::remove(secretFile);
    // The secret is random, so once both files are gone nothing ties the new identifier to the old
    // one.
    EXPECT_NE(identity::LoadOrCreate(file, secretFile, none, kNamespace), id);
}

// A secret file that cannot serve is replaced, never trusted and never a crash; whatever was
// there, the secret in use is 32 random bytes and, where it can be stored, it is kept private.
TEST_F(DeviceTest, SecretIsPrivateReusedAndMadeAgainWhenUnusable) {
    const fs::path file = _config / "device_secret";
    const std::string stored(64, 'b');
    struct Case {
        const char* name;
        std::function<void()> prepare;
        bool reused;        // the stored secret comes back
        const char* logged; // the warning, if any
        // False where something at the path prevents the file from being written; the secret then
        // serves this process only.
        bool storable;
    };
    // Upper-case digits are read as the same secret. A well-formed secret that others could read
    // is still replaced, because they may have copied it. The folder in the last case is not
    // empty, so neither a plain remove nor a rename over it can clear the path.
    const Case cases[] = {
        {"missing", [] {}, false, nullptr, true},
        {"stored", [&] { WritePrivate(file, stored + "\n"); }, true, nullptr, true},
        {"upper case", [&] { WritePrivate(file, std::string(64, 'B')); }, true, nullptr, true},
        {"readable by others", [&] { WriteText(file, stored); }, false,
         "was readable by other users", true},
        {"empty", [&] { WriteText(file, ""); }, false, "holds no identity secret", true},
        {"garbled", [&] { WriteText(file, std::string(64, 'z')); }, false,
         "holds no identity secret", true},
        {"too long", [&] { WriteText(file, std::string(300, 'a')); }, false,
         "holds no identity secret", true},
        {"a folder in its place", [&] { fs::create_directories(file / "x"); }, false,
         "holds no identity secret", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty folder, so a secret made in the round before cannot be
        // taken for this one's.
        fs::remove_all(_config);
        fs::create_directories(_config);
        c.prepare();
        LogCapture capture;
        const std::string secret = identity::LoadOrCreateSecret(file);
        ASSERT_TRUE(identity::IsWellFormed(secret));
        EXPECT_EQ(secret == stored, c.reused);
        // Where no warning is expected, any warning with the "Device:" prefix is counted, and the
        // count must be zero.
        EXPECT_EQ(capture.Count(c.logged ? c.logged : "Device:", Log::Level::Warning),
                  c.logged ? 1 : 0);
        EXPECT_EQ(capture.Count("a new identity secret goes in", Log::Level::Debug),
                  c.reused ? 0 : 1);
        EXPECT_EQ(capture.Count("cannot store the identity secret", Log::Level::Error),
                  c.storable ? 0 : 1);
        EXPECT_FALSE(LogMentions(capture, secret));
        // Nothing was stored in this case, so there is no mode to check and a second call has
        // nothing to find.
        if (!c.storable) continue;
        EXPECT_EQ(fs::status(file).permissions(), kOwnerOnly);
        EXPECT_EQ(identity::LoadOrCreateSecret(file), secret) << "kept for the next process";
    }
}

TEST_F(DeviceTest, SecretOutsideAnyFolderIsMadeWithItsFolder) {
    // Neither parent folder exists yet, so both have to be created before the secret can be
    // stored.
    const fs::path file = _dir / "new" / "nested" / "device_secret";
    const std::string secret = identity::LoadOrCreateSecret(file);
    EXPECT_TRUE(identity::IsWellFormed(secret));
    // An equal answer shows that the first secret reached the disk, since a fresh one would be
    // random.
    EXPECT_EQ(identity::LoadOrCreateSecret(file), secret);
}

TEST_F(DeviceTest, UnusableDataDirectoryIsLoggedOnceAndTheIdentifierStillServes) {
    WriteText(_dir / "plain file", "x");
    // No folder can be made beneath a plain file, whoever runs the test, so this fails for root as
    // well.
    Device::SetDataDirectory(_dir / "plain file" / "data");
    LogCapture capture;
    Device::DataDirectory();
    // The identifier needs the folder again, yet the error about creating it must have been logged
    // just once. The value is still derived and returned; only storing it fails.
    const std::string id = Device::UniqueIdentifier();
    EXPECT_EQ(capture.Count("cannot create the data directory", Log::Level::Error), 1);
    EXPECT_EQ(capture.Count("cannot store the device identifier", Log::Level::Error), 1);
    EXPECT_TRUE(identity::IsWellFormed(id));
    EXPECT_FALSE(LogMentions(capture, id));
}

TEST_F(DeviceTest, IdentifierOverrideIsUsedAsGiven) {
    Device::SetDataDirectory(_dir / "data");
    Device::SetUniqueIdentifierOverride("player-7");
    // The override need not be 64 hex digits, and no identifier file is written for it.
    EXPECT_EQ(Device::UniqueIdentifier(), "player-7");
    EXPECT_FALSE(fs::exists(_dir / "data" / "device_id"));
}

TEST_F(DeviceTest, OpenUrlAcceptsOnlyHttpsAndMailto) {
    struct Case {
        std::string url;
        bool allowed;
    };
    // The scheme is matched without regard to case. Characters special to a shell are allowed, but
    // spaces, control characters and bytes beyond ASCII are refused anywhere in the address. A
    // host is required, a name before "@" in a web address is refused, and a port must be a number
    // that fits: 99999 is above 65535. A mail address must have a recipient before any "?".
    const Case cases[] = {
        {"https://example.com", true},
        {"https://example.com/terms?lang=ko#top", true},
        {"HTTPS://Example.COM/a", true},
        {"https://example.com:8443/x", true},
        {"https://example.com/a;b$(id)&c=|d", true},
        {"mailto:help@example.com", true},
        {"mailto:help@example.com?subject=", true},
        {"http://example.com", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"", false},
        {"https://", false},
        {"https:///path", false},
        {"https:example.com", false},
        {"https://exa mple.com", false},
        {"https://example.com/a b", false},
        {" https://example.com", false},
        {"https://example.com/\n", false},
        {"https://example.com/\x7f", false},
        {std::string("https://example.com/\0x", 21), false},
        {"https://ex\xc3\xa4mple.com", false},
        {"https://user@evil.example", false},
        // An empty port is no port to curl's parser, which the address check uses.
        {"https://example.com:", true},
        {"https://example.com:80x", false},
        {"https://example.com:99999", false},
        {"mailto:", false},
        {"mailto:?subject=x", false},
        {"mailto:a@example.com\r\nBcc:b@example.com", false},
        {"--help", false},
    };
    std::vector<std::string> opened;
    // This opener only notes the address, so no browser starts during the test.
    Device::SetUrlOpener([&opened](std::string_view url) {
        opened.emplace_back(url);
        return true;
    });
    for (const Case& c : cases) {
        // Printing it this way escapes control characters, which would garble a failure message.
        SCOPED_TRACE(testing::PrintToString(c.url));
        opened.clear();
        LogCapture capture;
        EXPECT_EQ(Device::OpenURL(c.url), c.allowed);
        // An allowed address reaches the opener once and unchanged, and a refused one does not
        // reach it at all.
        EXPECT_EQ(opened, c.allowed ? std::vector<std::string>{c.url} : std::vector<std::string>{});
        EXPECT_EQ(capture.Count("refused to open", Log::Level::Warning), c.allowed ? 0 : 1);
    }
}

TEST_F(DeviceTest, OpenUrlReportsTheOpenerAndLogsLittle) {
    // The address is a good one, so the false returned below is the opener's own answer passed on.
    Device::SetUrlOpener([](std::string_view) { return false; });
    LogCapture capture;
    EXPECT_FALSE(Device::OpenURL("mailto:help@example.com?subject=hi&body=private%20words"));
    // The body of a mail is the player's own text and must not end up in the log.
    EXPECT_FALSE(capture.Contains("private"));

    capture.Clear();
    // The space in the host gets this refused. With over 500 characters and a newline it also
    // checks that the warning shortens the address and stays on one line.
    Device::OpenURL("https://bad host/" + std::string(500, 'x') + "\n");
    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_LT(capture.Lines()[0].text.size(), 120u);
    EXPECT_EQ(capture.Lines()[0].text.find('\n'), std::string::npos);
}

// The desktop's launcher is SDL's, which hands the address to xdg-open as it is.
TEST_F(DeviceTest, TheDesktopOpenerRunsXdgOpenWithoutAShellAndLeavesNoZombie) {
    Device::SetUrlOpener(eng::sdl::OpenUrl);
    const fs::path bin = _dir / "bin";
    fs::create_directory(bin);
    const fs::path script = bin / "xdg-open";
    // The script stands in for the real launcher and records how many arguments it got, then the
    // first one. It writes to a temporary name and renames the file, so the test never sees it
    // half written.
    WriteText(script, "#!/bin/sh\n"
                      "printf '%s\\n' \"$#\" \"$1\" > \"$0.tmp\" && mv \"$0.tmp\" \"$0.args\"\n");
    fs::permissions(script, fs::perms::owner_all);
    // The folder goes first so that this xdg-open is found before the system's; the rest of the
    // path stays, because the script needs mv.
    const std::string path = bin.string() + ":" + std::getenv("PATH");
    ScopedEnv pathEnv("PATH", path.c_str());

    // A shell would cut this at ";" and "&", run $(id) and stumble over the quote. The text can
    // arrive whole only if no shell reads it.
    const std::string url = "https://example.com/a;b$(id)&c=|d'e";
    ASSERT_TRUE(Device::OpenURL(url));
    const fs::path args = bin / "xdg-open.args";
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // The launcher runs as a process of its own, so its file may appear some time after OpenURL
    // has returned.
    while (!fs::exists(args) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    // The leading 1 is the argument count: the address came as a single argument.
    EXPECT_EQ(ReadText(args), "1\n" + url + "\n");
    // The launcher may end after its file has appeared and needs a moment to be waited for, so
    // this polls under the same deadline.
    while (ZombieChildren() > 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(ZombieChildren(), 0);
}

TEST_F(DeviceTest, WithoutALauncherNothingOpensAndAWarningSaysSo) {
    // Null takes the opener away, so even an allowed address has nowhere to go.
    Device::SetUrlOpener(nullptr);
    LogCapture capture;
    EXPECT_FALSE(Device::OpenURL("https://example.com"));
    EXPECT_EQ(capture.Count("no way to open links", Log::Level::Warning), 1);
}

TEST_F(DeviceTest, VibrateAndQuitAreHooksAndFlagsThatResetForgets) {
    // No vibrator is set at this point, and the call has to do nothing.
    Device::Vibrate();
    int vibrations = 0;
    Device::SetVibrator([&vibrations] { ++vibrations; });
    Device::Vibrate();
    Device::Vibrate();
    EXPECT_EQ(vibrations, 2);

    EXPECT_FALSE(Device::QuitRequested());
    // Quit only raises a flag that the main loop can read; the process goes on running.
    Device::Quit();
    EXPECT_TRUE(Device::QuitRequested());
    Device::ClearQuitRequest();
    EXPECT_FALSE(Device::QuitRequested());

    Device::Quit();
    Device::Reset();
    // The count stays at 2 because Reset dropped the hook. That matters beyond this check, since
    // the hook refers to a local variable of the test and must not outlive it.
    Device::Vibrate();
    EXPECT_EQ(vibrations, 2);
    EXPECT_FALSE(Device::QuitRequested());
}

// The clock is shared by the whole process, so a time fixed in one test has to be released before
// the next.
class ClockTest : public testing::Test {
protected:
    void TearDown() override {
        Clock::Reset();
        // The C library keeps the zone it last read, so it must read TZ again now that the test's
        // value is gone.
        tzset();
    }
};

TEST_F(ClockTest, FixedClockStaysUntilAdvancedOrReset) {
    const Clock::TimePoint t = std::chrono::sys_days(std::chrono::year(2024) / 7 / 3) + 9h;
    Clock::Set(t);
    EXPECT_EQ(Clock::UtcNow(), t);
    Clock::Advance(90s);
    // The comparison can be exact because a fixed clock does not run between the two calls.
    EXPECT_EQ(Clock::UtcNow(), t + 90s);
    Clock::Reset();
    const auto now = std::chrono::system_clock::now();
    // The clock runs again after the reset, so the two readings may differ by the time between
    // them; 5 s leaves room for a slow machine.
    EXPECT_LT(std::chrono::abs(Clock::UtcNow() - now), 5s);
}

TEST_F(ClockTest, AdvancingARunningClockFixesItAhead) {
    const auto before = std::chrono::system_clock::now();
    // No time was set before, so the clock takes the present plus an hour and stops there.
    Clock::Advance(1h);
    const Clock::TimePoint fixed = Clock::UtcNow();
    EXPECT_GE(fixed, before + 1h);
    EXPECT_LT(fixed, before + 1h + 5s);
    // Two readings of a running clock would normally differ; equal ones show that it stands still.
    EXPECT_EQ(Clock::UtcNow(), fixed);
}

TEST_F(ClockTest, LocalTimeFollowsTheTimeZone) {
    using std::chrono::sys_days;
    using std::chrono::year;
    struct Case {
        const char* tz;
        Clock::TimePoint utc;
        LocalDateTime expected;
    };
    // The last field is the weekday, counted from Sunday as 0. In TZ strings the sign is reversed:
    // "KST-9" is nine hours ahead, so 20:00:05 on Wednesday 3 July becomes 05:00:05 on Thursday,
    // day 4. "EST5" is five behind, so 03:00 on 1 January 2024 becomes 22:00 on Sunday 31 December
    // 2023.
    const Case cases[] = {
        {"UTC", sys_days(year(2024) / 7 / 3) + 9h + 30min, {2024, 7, 3, 9, 30, 0, 3}},
        {"KST-9", sys_days(year(2024) / 7 / 3) + 20h + 5s, {2024, 7, 4, 5, 0, 5, 4}},
        {"EST5", sys_days(year(2024) / 1 / 1) + 3h, {2023, 12, 31, 22, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tz);
        ScopedEnv tz("TZ", c.tz);
        // Changing the variable alone may not reach the C library, which needs this call to take
        // up the new zone.
        tzset();
        EXPECT_EQ(Clock::ToLocal(c.utc), c.expected);
        // With the clock fixed at the same moment, LocalNow must give what ToLocal gave.
        Clock::Set(c.utc);
        EXPECT_EQ(Clock::LocalNow(), c.expected);
    }
}

} // namespace
