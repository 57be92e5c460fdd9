/*
 * Checks how engine settings become working state: a test builds an EngineConfig, passes it to
 * Configure, then reads the result back through Device, Resources, Log, Random, PlayerPrefs, the
 * window or a drawn frame. The settings are global to the process, so both fixtures copy the
 * running configuration before the test body changes it and configure that copy again when they
 * are destroyed. Tests run tables of cases, with a fresh config per row so that nothing carries
 * over from the row before. Where log lines are counted, the capture starts before Configure,
 * because the message may be written during that call.
 */
#include "engine/app/EngineConfig.h"

#include "RenderFixture.h"
#include "engine/backend/sdl/FontLookup.h"
#include "engine/backend/sdl/SdlBackend.h"
#include "engine/backend/sdl/SdlServices.h"
#include "engine/core/Random.h"
#include "engine/device/Device.h"
#include "engine/device/DeviceIdentity.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/resources/Resources.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <fstream>
#include <gtest/gtest.h>

using namespace eng;
using testing_support::ScopedEnv;
namespace fs = std::filesystem;

namespace {

// Each test configures the engine its own way; the configuration the test program started
// with is put back afterwards.
class EngineConfigTest : public ::testing::Test {
protected:
    // The body of a destructor runs before the members are destroyed, so the store is closed while
    // _temp still exists, and _started can still be read.
    ~EngineConfigTest() override {
        PlayerPrefs::Close();
        Configure(_started);
        Device::Reset();
    }

    // Nothing but the neutral defaults, without a preferences store.
    static EngineConfig Blank() {
        // With an empty preferencesFile, Configure opens no store, so tests about other settings
        // don't create a database in the folders they choose.
        EngineConfig config;
        config.preferencesFile.clear();
        return config;
    }

    // Copied while the fixture is constructed, before a test body can call Configure.
    const EngineConfig _started = Configuration();
    testing_support::TempDir _temp{"reefdash-config"};
    // Must stay below _temp, since members are initialised in the order they are declared.
    fs::path _dir = _temp.path();
};

TEST_F(EngineConfigTest, TheDataDirectoryIsTheOverrideElseTheFolderUnderXdgOrHome) {
    struct Case {
        const char* applicationName;
        const char* dataFolderName;
        std::optional<fs::path> dataDirectory;
        bool xdg;          // $XDG_DATA_HOME set, else only $HOME
        fs::path expected; // under the XDG or home data folder unless absolute
        bool refused;      // the folder name is logged as unusable
    };
    // A folder name is derived from the application name when none is given: letters become lower
    // case and each byte that can't be kept becomes a hyphen. The umlaut is two bytes in UTF-8, so
    // with the space before it "Spiel Über 2" gets three hyphens in a row. Its literal is split
    // because "be" would otherwise be read as more digits of the hex escape. An empty name or ".."
    // gives "untitled" without an error, while an unusable dataFolderName is logged and the
    // application name is used instead.
    const Case cases[] = {
        {"My Game", "", std::nullopt, true, "my-game", false},
        {"My Game", "", std::nullopt, false, "my-game", false},
        {"My Game", "mine", std::nullopt, true, "mine", false},
        {"My Game", "mine", _dir / "flag", true, _dir / "flag", false},
        {"", "", std::nullopt, true, "untitled", false},
        {"..", "", std::nullopt, true, "untitled", false},
        {"Spiel \xc3\x9c"
         "ber 2",
         "", std::nullopt, true, "spiel---ber-2", false},
        {"Game", "../escape", std::nullopt, true, "game", true},
        {"Game", "a/b", std::nullopt, false, "game", true},
        {"Game", "..", std::nullopt, true, "game", true},
    };
    const std::string home = (_dir / "home").string();
    const std::string xdg = (_dir / "xdg").string();
    ScopedEnv homeEnv("HOME", home.c_str());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.applicationName) + " / " + c.dataFolderName);
        // Set anew for each row and put back at the end of it. The null pointer stands for a
        // missing variable, which leaves $HOME to decide.
        ScopedEnv xdgEnv("XDG_DATA_HOME", c.xdg ? xdg.c_str() : nullptr);
        EngineConfig config = Blank();
        config.applicationName = c.applicationName;
        config.dataFolderName = c.dataFolderName;
        config.dataDirectory = c.dataDirectory;
        LogCapture log;
        Configure(config);
        const fs::path base = c.xdg ? _dir / "xdg" : _dir / "home" / ".local/share";
        const fs::path expected = c.expected.is_absolute() ? c.expected : base / c.expected;
        EXPECT_EQ(Device::DataDirectory(), expected);
        // Nothing in the test creates this folder, so it must have been made on the way to this
        // line.
        EXPECT_TRUE(fs::is_directory(expected));
        // Exactly one error for a refused name, even though the directory is also asked for after
        // Configure; accepted names must log none.
        EXPECT_EQ(log.Count("is not a single folder name", Log::Level::Error), c.refused ? 1 : 0);
    }
}

TEST_F(EngineConfigTest, TheConfigDirectoryIsTheOverrideElseTheFolderUnderXdgOrHome) {
    struct Case {
        const char* dataFolderName;
        const char* configFolderName;
        std::optional<fs::path> configDirectory;
        bool xdg;          // $XDG_CONFIG_HOME set, else only $HOME
        fs::path expected; // under the XDG or home configuration folder unless absolute
        bool refused;      // the configuration folder name is logged as unusable
    };
    // Without a configFolderName the data folder name is used. A refused name falls back the same
    // way, so "../escape" ends up as "game" and can't leave the base folder.
    const Case cases[] = {
        {"game", "", std::nullopt, true, "game", false},
        {"game", "", std::nullopt, false, "game", false},
        {"game", "settings", std::nullopt, true, "settings", false},
        {"game", "settings", _dir / "flag", true, _dir / "flag", false},
        {"game", "../escape", std::nullopt, false, "game", true},
        {"game", "..", std::nullopt, true, "game", true},
    };
    const std::string home = (_dir / "home").string();
    const std::string xdg = (_dir / "xdg").string();
    ScopedEnv homeEnv("HOME", home.c_str());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.dataFolderName) + " / " + c.configFolderName);
        ScopedEnv xdgEnv("XDG_CONFIG_HOME", c.xdg ? xdg.c_str() : nullptr);
        EngineConfig config = Blank();
        config.dataFolderName = c.dataFolderName;
        config.configFolderName = c.configFolderName;
        config.configDirectory = c.configDirectory;
        LogCapture log;
        Configure(config);
        const fs::path base = c.xdg ? _dir / "xdg" : _dir / "home" / ".config";
        EXPECT_EQ(Device::ConfigDirectory(),
                  c.expected.is_absolute() ? c.expected : base / c.expected);
        // The data folder name is valid in every row, so an error counted here can only come from
        // the configuration folder name.
        EXPECT_EQ(log.Count("is not a single folder name", Log::Level::Error), c.refused ? 1 : 0);
    }
}

TEST_F(EngineConfigTest, TheWindowIsTitledByTheTitleElseByTheApplicationName) {
    struct Case {
        const char* applicationName;
        const char* windowTitle;
        const char* expected;
    };
    // The title keeps the application name as written, capitals and space included, unlike the
    // folder names derived from it. An empty name gives "Untitled" here but "untitled" as a
    // folder.
    const Case cases[] = {
        {"My Game", "", "My Game"},
        {"My Game", "My Game \xe2\x80\x94 beta", "My Game \xe2\x80\x94 beta"},
        {"", "", "Untitled"},
    };
    ScopedEnv driver("SDL_VIDEODRIVER", "dummy"); // windows without a screen
    LogCapture quiet; // a blank configuration logs from the debug level up
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EngineConfig config = Blank();
        config.applicationName = c.applicationName;
        config.windowTitle = c.windowTitle;
        Configure(config);
        // Configure stores the title it worked out, so reading the configuration back gives the
        // final text and not the empty string that was passed in.
        EXPECT_EQ(Configuration().windowTitle, c.expected);
        auto window = SdlBackend::Create();
        ASSERT_TRUE(window);
        EXPECT_EQ(window->title(), c.expected);
    }
}

TEST_F(EngineConfigTest, TheIdentityNamespaceChangesTheIdentifier) {
    // What the identifier of a fresh installation in `folder` is made in `nameSpace`.
    const auto identifier = [this](const char* nameSpace, const char* folder) {
        // The configuration folder is shared by all calls while the data folder varies, so a new
        // data folder acts as a new installation on the same machine.
        EngineConfig config = Blank();
        config.deviceIdentityNamespace = nameSpace;
        config.dataDirectory = _dir / folder;
        config.configDirectory = _dir / "config";
        Configure(config);
        return Device::UniqueIdentifier();
    };
    const std::string first = identifier("one-v1", "a");
    EXPECT_TRUE(device_identity::IsWellFormed(first));
    // Both the namespace and the folder differ here. The later check with folder "c" shows that a
    // new folder alone doesn't change the identifier, which leaves the namespace as the cause.
    EXPECT_NE(identifier("two-v1", "b"), first);
    EXPECT_EQ(identifier("one-v1", "a"), first) << "kept in the data directory";
    // Made afresh from the same secret, machine and user, so only the namespace told them
    // apart.
    EXPECT_EQ(identifier("one-v1", "c"), first);

    struct Case {
        const char* applicationName;
        const char* deviceIdentityNamespace;
        const char* expected;
    };
    // An empty namespace is filled in from the application name in its folder form, so "My Game"
    // gives "my-game" followed by "-device-v1". A given namespace is kept unchanged.
    const Case defaults[] = {
        {"My Game", "", "my-game-device-v1"},
        {"My Game", "studio.game-v3", "studio.game-v3"},
    };
    for (const Case& c : defaults) {
        EngineConfig config = Blank();
        config.applicationName = c.applicationName;
        config.deviceIdentityNamespace = c.deviceIdentityNamespace;
        Configure(config);
        EXPECT_EQ(Configuration().deviceIdentityNamespace, c.expected);
    }
    // Calls the derivation directly with equal secret, machine and user, so the namespace is the
    // only input that differs.
    const std::string secret(64, 'a');
    EXPECT_NE(device_identity::Derive(secret, "my-game-device-v1", "machine", "uid:1"),
              device_identity::Derive(secret, "other-device-v1", "machine", "uid:1"));
}

TEST_F(EngineConfigTest, ConfigureReplacesTheTestOverridesAndAppliesTheRest) {
    // These overrides are set first and differ from the values configured below, so a leftover one
    // would show up as a wrong result.
    Device::SetDataDirectory(_dir / "override");
    Device::SetConfigDirectory(_dir / "config-override");
    Device::SetLanguageOverride("de");
    Resources::SetRoot(_dir / "other-assets");
    Resources::SetGeneratedRoot(_dir / "other-generated");

    EngineConfig config = Blank();
    config.dataDirectory = _dir / "data";
    config.configDirectory = _dir / "config";
    config.language = "ko";
    config.assetFolder = _dir / "assets";
    config.generatedAssetFolder = _dir / "generated";
    config.logLevel = Log::Level::Error;
    config.seed = 77;
    Configure(config);

    EXPECT_EQ(Device::DataDirectory(), _dir / "data");
    EXPECT_EQ(Device::ConfigDirectory(), _dir / "config");
    EXPECT_EQ(Device::Language(), "ko");
    EXPECT_EQ(Resources::Root(), _dir / "assets");
    EXPECT_EQ(Resources::GeneratedRoot(), _dir / "generated");
    EXPECT_EQ(Log::GetLevel(), Log::Level::Error);
    // This has to be the first draw after Configure. Seeding again with 77 and drawing from the
    // same range must repeat it, and the range of about a billion values makes a chance match very
    // unlikely.
    const int drawn = Random::Range(0, 1 << 30);
    Random::Seed(77);
    EXPECT_EQ(Random::Range(0, 1 << 30), drawn);

    // The hooks still stand in for the configuration, until the next Configure.
    Resources::SetRoot(_dir / "fixture");
    EXPECT_EQ(Resources::Root(), _dir / "fixture");
    // An empty path removes the override, and the configured folder shows through again.
    Resources::SetRoot({});
    EXPECT_EQ(Resources::Root(), _dir / "assets");
}

TEST_F(EngineConfigTest, PreferencesOpenInTheDataDirectoryUnlessTheFileIsAbsoluteOrNone) {
    struct Case {
        fs::path preferencesFile;
        fs::path expected; // empty: no store is opened
    };
    // A relative name is placed under the data directory and an absolute one is used as it is. The
    // "nested" folder isn't created by the test, so opening the store has to create it.
    const Case cases[] = {
        {"store.sqlite", _dir / "data" / "store.sqlite"},
        {"nested/store.sqlite", _dir / "data" / "nested" / "store.sqlite"},
        {_dir / "elsewhere.sqlite", _dir / "elsewhere.sqlite"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preferencesFile);
        // Closes the store of the previous row, so that IsOpen reflects only the Configure call of
        // this one.
        PlayerPrefs::Close();
        EngineConfig config;
        config.dataDirectory = _dir / "data";
        config.preferencesFile = c.preferencesFile;
        Configure(config);
        EXPECT_EQ(PlayerPrefs::IsOpen(), !c.expected.empty());
        if (c.expected.empty()) continue;
        PlayerPrefs::SetInt("kept", 1);
        PlayerPrefs::Save();
        EXPECT_TRUE(fs::exists(c.expected));
    }
}

// The configured font read afresh: what is logged, and that frames with texts still draw.
class EngineFontsTest : public render_testing::OffscreenTest {
protected:
    ~EngineFontsTest() override { Configure(_started); }

    // Starts from the running configuration and not from a blank one, so only the fonts differ
    // from what the rest of the fixture was set up with.
    void ConfigureFonts(EngineConfig::Fonts fonts) {
        EngineConfig config = _started;
        config.fonts = std::move(fonts);
        Configure(config);
    }

    const EngineConfig _started = Configuration();
    testing_support::TempDir _temp{"reefdash-fonts"};
    fs::path _dir = _temp.path();
};

TEST_F(EngineFontsTest, MissingFontsAreLoggedOnceAndFramesWithTextsStillRun) {
    fs::create_directories(_dir / "empty");
    // The file exists but holds plain text, which must be reported in the same way as a missing
    // font.
    std::ofstream(_dir / "empty" / "Broken.ttf") << "not a font";
    struct Case {
        EngineConfig::Fonts fonts;
        Log::Level level;
        std::string line; // logged once
    };
    // Having no font configured is a valid choice and is logged at debug level; a configured font
    // that can't be used is an error. The message lists the regular face in each folder searched,
    // then the install hint if there is one.
    const Case cases[] = {
        {{},
         Log::Level::Debug,
         "Text: no font is configured (EngineConfig::fonts); texts are not drawn"},
        {{{_dir / "none", _dir / "empty"}, "Face.ttf", "", "install the face package"},
         Log::Level::Error,
         "Text: the font is missing (" + (_dir / "none" / "Face.ttf").string() + ", " +
             (_dir / "empty" / "Face.ttf").string() +
             "; install the face package); texts are not drawn"},
        {{{_dir / "empty"}, "Broken.ttf", "", ""},
         Log::Level::Error,
         "Text: the font is missing (" + (_dir / "empty" / "Broken.ttf").string() +
             "); texts are not drawn"},
    };
    auto* canvas = MakeCanvas("Canvas");
    auto* text = MakeRect(canvas, {0, 0}, {600, 200}, "text")->AddComponent<Text>();
    text->text = "Reef \xeb\xa6\xac\xed\x94\x84";
    text->fontSize = 64;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        LogCapture log;
        ConfigureFonts(c.fonts);
        EXPECT_FALSE(GameFontAvailable());
        Draw(2);
        // Switching the weight asks for the other face, so three frames and both weights together
        // must still log the line only once.
        text->bold = !text->bold;
        Draw();
        EXPECT_EQ(log.Count(c.line, c.level), 1);
        EXPECT_EQ(LitIn({60, 540, 600, 200}).count, 0) << "no text is drawn";
    }
}

TEST_F(EngineFontsTest, TheFirstFolderWithTheRegularFaceGivesBothFaces) {
    const EngineConfig::Fonts game = _started.fonts;
    if (!GameFontAvailable()) GTEST_SKIP() << "the game font is not installed";
    // Where the game's font is found (by family name, unless $REEFDASH_FONT_DIR names a folder).
    const fs::path installed = FindFontFiles(game).regular.parent_path();
    ASSERT_TRUE(fs::exists(installed / game.regular));
    fs::create_directories(_dir / "regular-only");
    // Only the regular face is copied, so this folder can supply no bold one.
    fs::copy_file(installed / game.regular, _dir / "regular-only" / game.regular);

    LogCapture log;
    // The missing folder is passed over and the second one is chosen for its regular face. The
    // search then stops: bold isn't taken from the installed folder further down the list, and the
    // regular face stands in with one warning.
    ConfigureFonts(
        {{_dir / "missing", _dir / "regular-only", installed}, game.regular, game.bold, ""});
    EXPECT_TRUE(GameFontAvailable());
    EXPECT_EQ(log.Count("Text: no bold font in " + (_dir / "regular-only").string() +
                            "; bold texts use the regular one",
                        Log::Level::Warning),
              1);

    // Removes the warning above, so the empty log below speaks only for the second configuration.
    log.Clear();
    ConfigureFonts({{installed}, game.regular, "", ""}); // no bold face asked for
    EXPECT_TRUE(GameFontAvailable());
    EXPECT_TRUE(log.Lines().empty());
}

} // namespace
