/*
 * Drives the options dialog, the in-game pause and the cloud restore mostly by tapping their
 * buttons, then checks the stored entries, the pictures drawn, the links opened and the notices
 * shown. The fixtures build on a shared lobby fixture, except the restart one, which owns its
 * engine so that it can launch it twice over one preference file. Much of the state touched is
 * process-wide, such as the link opener, the HTTP timeouts, the login settings and the resource
 * root. It therefore has to be put back when a test ends, or it would reach the next one.
 */
#include "ui/OptionDialog.h"

#include "LobbyFixture.h"
#include "engine/app/Engine.h"
#include "engine/audio/AudioDevice.h"
#include "engine/core/Log.h"
#include "engine/net/HttpClient.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/resources/Resources.h"
#include "engine/scene/World.h"
#include "services/CloudSave.h"
#include "services/LoginManager.h"
#include "services/QorvGameCenter.h"
#include "services/SoundManager.h"
#include "support/AudioTestFiles.h"
#include "support/TempDir.h"
#include "ui/CheerUpDialog.h"
#include "ui/ConfirmDialog.h"
#include "ui/CreditDialog.h"
#include "ui/LoadingPanel.h"
#include "ui/StringSetter.h"
#include "ui/TutoDialog.h"
#include "ui/ingameOptionDialog.h"

#include <arpa/inet.h>
#include <functional>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using namespace eng;
using namespace std::chrono_literals;

namespace {
// A loopback port that takes connections and never answers, so a request to it stays out.
class SilentListener {
public:
    // The port stays 0 in the zeroed address, which asks the system for a free one; getsockname
    // then reads back the port that bind received. The call has to follow bind, and the port needs
    // ntohs because it comes in network byte order.
    SilentListener() {
        _fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        bind(_fd, reinterpret_cast<sockaddr*>(&address), length);
        // Nothing calls accept: the system completes the connection from the backlog by itself, so
        // a client gets connected, sends its request and then waits.
        listen(_fd, 16);
        getsockname(_fd, reinterpret_cast<sockaddr*>(&address), &length);
        _port = ntohs(address.sin_port);
    }
    ~SilentListener() { close(_fd); }
    // A copy would close the same descriptor a second time.
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(_port); }

private:
    int _fd = -1;
    int _port = 0;
};

// Gives the resource path of the picture shown, or an empty string when there is no image or no
// sprite, so a missing picture fails a comparison instead of crashing the test.
std::string Drawn(const Image* image) {
    return image && image->sprite ? image->sprite->path() : "";
}

class OptionsTest : public LobbyTest {
protected:
    // Addresses the game asked to open, in the order of the calls.
    std::vector<std::string> opened;

    OptionsTest() {
        // The opener records the address and reports success, so no browser starts. It captures
        // this, which is why the destructor has to take it out again.
        Device::SetUrlOpener([this](std::string_view url) {
            opened.emplace_back(url);
            return true;
        });
    }
    ~OptionsTest() override {
        Device::SetUrlOpener(nullptr);
        // The links are static too; a default set undoes what a test put in.
        OptionDialog::SetLinks({});
    }
    OptionDialog* OpenOptionsOverLobby() {
        // The lobby has to be opened first so that it lies below the options.
        OpenLobby();
        return OpenDialog<OptionDialog>();
    }
};
} // namespace

TEST_F(OptionsTest, FirstShownTheSwitchesShowTheirEntriesAndTheTermsButtonOfThisPlatform) {
    struct Case {
        double bgm, sfx, vibrate;
        const char* bgmPicture;
        const char* sfxPicture;
        const char* vibratePicture;
    };
    const Case cases[] = {
        {1, 1, 1, "option/option_music_on", "option/option_sound_on", "option/option_vibration_on"},
        {0, 1, 0, "option/option_music_off", "option/option_sound_on",
         "option/option_vibration_off"},
        {0, 0, 1, "option/option_music_off", "option/option_sound_off",
         "option/option_vibration_on"},
    };
    for (const Case& c : cases) {
        // The entries are set before the dialog opens because the pictures are compared straight
        // after opening, without a tap.
        Set(Type::BgmVolume, c.bgm);
        Set(Type::SoundVolume, c.sfx);
        Set(Type::IsVibrate, c.vibrate);
        auto* options = OpenDialog<OptionDialog>();
        EXPECT_EQ(Drawn(options->BgmBtn.get()), c.bgmPicture);
        EXPECT_EQ(Drawn(options->SfxBtn.get()), c.sfxPicture);
        EXPECT_EQ(Drawn(options->VibrateBtn.get()), c.vibratePicture);
        EXPECT_FALSE(options->tosBtn->activeSelf());
        EXPECT_TRUE(options->tosBtnForAos->activeSelf());
        EXPECT_TRUE(options->privacyButton->activeSelf());
        // Closing and running a frame lets the next row open the dialog again and read its own
        // entries.
        manager().CloseDialog(options);
        Frame();
    }
}

TEST_F(OptionsTest, EachSwitchFlipsItsEntryAndPictureThroughItsButton) {
    struct Case {
        const char* button;
        Type entry;
        const char* on;
        const char* off;
    };
    const Case cases[] = {
        {"BgmBtn", Type::BgmVolume, "option/option_music_on", "option/option_music_off"},
        {"SfxBtn", Type::SoundVolume, "option/option_sound_on", "option/option_sound_off"},
        {"VibrateBtn", Type::IsVibrate, "option/option_vibration_on",
         "option/option_vibration_off"},
    };
    auto* options = OpenDialog<OptionDialog>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // Setting the entry directly fixes the starting point: the first tap then takes it from 1
        // to 0, the second from 0 back to 1.
        Set(c.entry, 1);
        SceneObject& button = Child(*options, c.button);
        Tap(button);
        EXPECT_EQ(Get(c.entry), 0);
        EXPECT_EQ(Drawn(button.GetComponent<Image>()), c.off);
        Tap(button);
        EXPECT_EQ(Get(c.entry), 1);
        EXPECT_EQ(Drawn(button.GetComponent<Image>()), c.on);
        Set(c.entry, 0.5); // any value above 0 reads as on
        Tap(button);
        // Flipping by 1 minus the value would leave 0.5 here; the switch has to go from any "on"
        // value to exactly 0.
        EXPECT_EQ(Get(c.entry), 0);
    }
}

TEST_F(OptionsTest, MusicOffSilencesTheMusicAtOnce) {
    testing_support::TempDir generated{"reefdash-options-sound"};
    Resources::SetGeneratedRoot(generated.path());
    // PlayBgm is given only the bare name, so the file has to lie under Sound in the generated
    // root with that name.
    audio_testing::WriteWav(generated / "Sound/bgm_lobby4.wav", 2);
    // The entry is on before the music starts, so the volume of 1 checked below is the starting
    // point for both switches.
    Set(Type::BgmVolume, 1);
    SoundManager::instance()->PlayBgm("bgm_lobby4");
    ASSERT_NE(SoundManager::instance()->backgroundMusic(), nullptr);
    EXPECT_EQ(SoundManager::instance()->backgroundMusic()->volume(), 1);

    auto* options = OpenOptionsOverLobby();
    // The music object is kept while music is off; its volume goes from 1 to 0 and back to 1, with
    // no new PlayBgm call.
    options->BtnBgm();
    EXPECT_EQ(Drawn(options->BgmBtn.get()), "option/option_music_off");
    EXPECT_EQ(SoundManager::instance()->backgroundMusic()->volume(), 0);
    options->BtnBgm();
    EXPECT_EQ(SoundManager::instance()->backgroundMusic()->volume(), 1);
    // The root is process-wide and must not go on pointing into the temporary directory after the
    // test.
    Resources::SetGeneratedRoot({});
}

// The lobby follows the language entry itself, so the options no longer look for one below
// and have nothing to warn about when there is none.
TEST_F(OptionsTest, WithoutALobbyBelowTheLanguageStillSwitches) {
    auto* options = OpenDialog<OptionDialog>();
    // Capturing starts once the dialog is open, so only what the language switch logs is counted.
    LogCapture log;
    options->BtnLanguage();
    EXPECT_EQ(Get(Type::Language), 1);
    EXPECT_EQ(log.Count("", Log::Level::Warning), 0);
    EXPECT_EQ(options->LanguageBtn->GetComponentInChildren<eng::Text>()->text, "한국어");
}

TEST_F(OptionsTest, TermsFollowTheDeviceAndPrivacyTheGamesLanguage) {
    struct Case {
        const char* device;
        double language;
        const char* terms;
        const char* privacy;
    };
    // The rows set device and game language apart so that mixing up the two sources fails: device
    // "ko" with entry 0 gives Korean terms but the English privacy page. "fr" has no terms of its
    // own and falls back to English.
    const Case cases[] = {
        {"ko", 0, "https://reefdash.app/terms/ko", "https://reefdash.app/privacy/en"},
        {"en", 1, "https://reefdash.app/terms/en", "https://reefdash.app/privacy/ko"},
        {"ko", 1, "https://reefdash.app/terms/ko", "https://reefdash.app/privacy/ko"},
        {"fr", 0, "https://reefdash.app/terms/en", "https://reefdash.app/privacy/en"},
    };
    auto* options = OpenDialog<OptionDialog>();
    for (const Case& c : cases) {
        Device::SetLanguageOverride(c.device);
        Set(Type::Language, c.language);
        // The list grows over the whole test; without clearing it, the second row would compare
        // four addresses with two.
        opened.clear();
        Tap(Child(*options, "tosBtnForAos"));
        Tap(Child(*options, "privacyButton"));
        EXPECT_EQ(opened, (std::vector<std::string>{c.terms, c.privacy}))
            << c.device << " " << c.language;
    }
}

TEST_F(OptionsTest, TheLinksAreSettingsAndSupportOpensAMailWithAnEmptySubject) {
    auto* options = OpenDialog<OptionDialog>();
    // The first tap uses the default links. The dialog stays open while they are replaced, so the
    // later taps show that the links are looked up at the click and not when the dialog opens.
    Tap(Child(*options, "BtnCs"));
    OptionDialog::Links links;
    links.termsEnglish = "https://example.org/terms";
    links.supportMail = "help@example.org";
    OptionDialog::SetLinks(links);
    Tap(Child(*options, "BtnCs"));
    Tap(Child(*options, "tosBtnForAos"));
    EXPECT_EQ(opened, (std::vector<std::string>{
                          "mailto:support@reefdash.app?subject=",
                          "mailto:help@example.org?subject=", "https://example.org/terms"}));
}

TEST_F(OptionsTest, HelpAndCreditsOpenAboveTheOptionsAndTheTutorialIsRecordedAsSeen) {
    // Starting from 0 makes sure that the 1 found at the end was written during this test.
    Set(Type::TutoCheck, 0);
    auto* options = OpenOptionsOverLobby();
    Tap(Child(*options, "BtnCredit"));
    auto* credits = Top<CreditDialog>();
    ASSERT_NE(credits, nullptr);
    Tap(Child(*credits, "BtnOk"));
    EXPECT_EQ(manager().GetTopDialog(), options);

    Tap(Child(*options, "BtnHelp"));
    auto* tutorial = Top<TutoDialog>();
    ASSERT_NE(tutorial, nullptr);
    tutorial->CloseDialog();
    Frame();
    EXPECT_EQ(Get(Type::TutoCheck), 1);
    EXPECT_EQ(manager().GetTopDialog(), options);
}

// ---- The in-game options ------------------------------------------------------------------

class PauseTest : public LobbyTest {
protected:
    static constexpr const char* kPlayScene = "PlayScene";
    PauseTest() {
        // The scene that Home leads to is registered under its real name with three bare canvases,
        // which is enough to load it and see that it became active.
        World::RegisterScene(kPlayScene, [] {
            for (const char* name : {"Canvas", "TopCanvas", "EffectCanvas"}) {
                auto* canvas = SceneObject::Create(name);
                canvas->AddComponent<eng::Canvas>();
                canvas->AddComponent<RectTransform>();
            }
        });
    }
    // The run's cheer-up dialog turns the back key into the pause, as during a run.
    ingameOptionDialog* Pause() {
        OpenDialog<CheerUpDialog>();
        BackKey();
        // This is null when the back key brought up something other than the pause.
        auto* pause = Top<ingameOptionDialog>();
        Frame();
        return pause;
    }
};

TEST_F(PauseTest, TheRunStandsStillUntilResumeBackKeyOrHome) {
    enum class Leave { Resume, BackKey, Home };
    for (Leave leave : {Leave::Resume, Leave::BackKey, Leave::Home}) {
        SCOPED_TRACE(static_cast<int>(leave));
        // Each way out starts from a freshly loaded scene, so dialogs left by the pass before do
        // not end up under the next pause.
        world().LoadSceneNow(kScene);
        ingameOptionDialog* pause = Pause();
        ASSERT_NE(pause, nullptr);
        EXPECT_EQ(Time::timeScale(), 0);
        // Two seconds are stepped while the time scale is 0, to show that no timer or frame update
        // sets it back.
        StepSeconds(2);
        EXPECT_EQ(Time::timeScale(), 0) << "nothing else lets the run go on";
        switch (leave) {
        case Leave::Resume:
            Tap(Child(*pause, "BtnRetry"));
            break;
        case Leave::BackKey:
            BackKey();
            break;
        case Leave::Home:
            pause->BtnHome();
            // The frame lets the scene change happen before the active scene is checked.
            Frame();
            break;
        }
        EXPECT_EQ(Time::timeScale(), 1);
        const bool home = leave == Leave::Home;
        // One comparison covers both directions: Home must end in the play scene, and the other
        // two ways must not.
        EXPECT_EQ(world().activeSceneName() == kPlayScene, home);
        if (!home) {
            EXPECT_NE(Top<CheerUpDialog>(), nullptr) << "back in the run";
        }
    }
}

TEST_F(PauseTest, ItsSwitchesWorkLikeTheLobbyOnes) {
    // Sound starts off and vibration on, so the two taps below test both directions: sound goes
    // from 0 to 1, vibration from 1 to 0.
    Set(Type::BgmVolume, 1);
    Set(Type::SoundVolume, 0);
    Set(Type::IsVibrate, 1);
    ingameOptionDialog* pause = Pause();
    EXPECT_EQ(Drawn(pause->bgmBtn.get()), "option/option_music_on");
    EXPECT_EQ(Drawn(pause->sfxBtn.get()), "option/option_sound_off");
    EXPECT_EQ(Drawn(pause->vibrateBtn.get()), "option/option_vibration_on");
    Tap(Child(*pause, "sfxBtn"));
    Tap(Child(*pause, "vibrateBtn"));
    EXPECT_EQ(Get(Type::SoundVolume), 1);
    EXPECT_EQ(Get(Type::IsVibrate), 0);
    EXPECT_EQ(Drawn(pause->vibrateBtn.get()), "option/option_vibration_off");
}

// ---- Cloud buttons ------------------------------------------------------------------------

class CloudTest : public LobbyTest {
protected:
    // The total limit of 120 s lies well above the 30 s after which the cloud read gives up, so a
    // hanging request is ended by the read's own limit and not by the HTTP layer.
    CloudTest() { Http::SetTimeouts(1s, 120s); }
    ~CloudTest() override {
        // Shutting down comes first, so that requests still waiting on a silent service are dealt
        // with before the timeouts and login settings they ran under change.
        Http::Shutdown();
        Http::SetTimeouts(Http::kDefaultConnectTimeout, Http::kDefaultTotalTimeout);
        LoginManager::Configure(LoginManager::Settings{});
        QorvLib::QorvGameCenter::SetLocalPlayer("");
    }
    void SignIn() {
        QorvLib::QorvGameCenter::SetLocalPlayer("diver");
        QorvLib::QorvGameCenter::instance()->Login();
        // The sign-in is not taken as complete when Login returns; two frames run before it is
        // checked.
        Frame();
        Frame();
        ASSERT_TRUE(QorvLib::QorvGameCenter::instance()->DidGameCenterAuthenticationComplete());
    }
    // The read goes to a service that never answers.
    void ReadHangs(const SilentListener& service) {
        LoginManager::Settings settings;
        settings.PLAYER_API_URL = service.Url();
        ASSERT_TRUE(LoginManager::Configure(settings));
        // Tests that later hand in saved data clear this key first, so that their preference sets
        // come back at once.
        CloudSave::instance()->PublicKey = "public";
    }
    // The cloud button of the lobby or of the options above it.
    UIDialog* Open(bool options) {
        // The lobby is opened in both cases, so the options lie above it as they do in the game.
        // The cast below gives both branches of the choice one pointer type.
        LobbyDialog* lobby = OpenLobby();
        return options ? static_cast<UIDialog*>(OpenDialog<OptionDialog>()) : lobby;
    }
    static bool Spinning() { return LoadingPanel::Current() != nullptr; }
    // The text of the notice on top, or "" when the top dialog is none.
    static std::string Notice() {
        // The cast gives null for another kind of dialog as well as for no dialog at all, and both
        // end as an empty text.
        auto* notice = dynamic_cast<ConfirmDialog*>(UIDialogManager::instance()->GetLastDialog());
        return notice ? notice->mainText->text : "";
    }
};

// Before sign-in the restore reads nothing, and a silent button would look broken: a notice
// says why.
TEST_F(CloudTest, BeforeSignInTheCloudButtonsReadNothingAndSaySo) {
    for (bool options : {false, true}) {
        SCOPED_TRACE(options ? "options" : "lobby");
        UIDialog* dialog = Open(options);
        // The capture begins after opening, so the counts cover the tap alone.
        LogCapture log;
        Tap(Child(*dialog, "BtnCloud"));
        EXPECT_EQ(log.Count("####> OnBtnCloud"), 1);
        EXPECT_EQ(log.Count("####> AuthenticationComplete"), 0);
        EXPECT_FALSE(Spinning());
        // A tap that starts a read installs this callback; while it is unset, no read was begun.
        EXPECT_FALSE(CloudSave::instance()->OnReadCloudDataCompleted);
        EXPECT_EQ(Notice(), StringSetter::LoadTextFromKey("str.cloud.signin"));
        // With a missing key both sides of the comparison above would hold the same placeholder
        // and pass. Such a placeholder starts with '!', and searching backwards from position 0
        // looks at the first character only.
        EXPECT_EQ(Notice().rfind('!', 0), std::string::npos) << "a missing key";
        // Takes down the notice, the dialog and the lobby under it, so the next pass begins with
        // nothing open.
        while (UIDialog* last = manager().GetLastDialog())
            manager().CloseDialog(last);
        Frame();
    }
}

// A read that brings nothing used to end in silence; a notice now says there was nothing.
TEST_F(CloudTest, SignedInAReadThatBringsNothingHidesTheSpinnerAndSaysSo) {
    SignIn();
    // The one read of this installation was spent: the read reports nothing at once.
    QorvLib::QorvGameProperty::instance()->SetBool("did_checked_cloud_data", true, false);
    struct Case {
        bool options;
        std::vector<const char*> lines;
    };
    // The options' button logs two more steps than the lobby's, so the expected lines differ from
    // row to row.
    const Case cases[] = {
        {false, {"####> AuthenticationComplete: True"}},
        {true, {"####> AuthenticationComplete: True", "####> Here1", "####> Here3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options ? "options" : "lobby");
        UIDialog* dialog = Open(c.options);
        LogCapture log;
        Tap(Child(*dialog, "BtnCloud"));
        for (const char* line : c.lines)
            EXPECT_EQ(log.Count(line), 1) << line;
        EXPECT_EQ(log.Count("####> OnRead Bin data"), 0);
        Frame();
        EXPECT_FALSE(Spinning());
        EXPECT_EQ(Notice(), StringSetter::LoadTextFromKey("str.cloud.empty"));
        // Only the notice is closed here; the dialog whose button was tapped must then be on top
        // again.
        manager().CloseDialog(manager().GetLastDialog());
        Frame();
        EXPECT_EQ(manager().GetTopDialog(), dialog);
    }
}

TEST_F(CloudTest, TheSpinnerStaysWhileTheReadIsOutAndGoesWhenItGivesUp) {
    SilentListener service;
    ReadHangs(service);
    SignIn();
    for (bool options : {false, true}) {
        SCOPED_TRACE(options ? "options" : "lobby");
        UIDialog* dialog = Open(options);
        LogCapture log;
        Tap(Child(*dialog, "BtnCloud"));
        EXPECT_TRUE(Spinning());
        // The two steps straddle the 30 s limit: at 29 s the spinner must still be there, at 31 s
        // it must be gone.
        StepSeconds(29);
        EXPECT_TRUE(Spinning()) << "the read is still out";
        StepSeconds(2);
        EXPECT_FALSE(Spinning()) << "the read gave up after 30 s without a report";
        EXPECT_EQ(log.Count("####> cloud read ended without a report"), 1);
        manager().CloseDialog(dialog);
        Frame();
    }
}

TEST_F(CloudTest, RestoredDataComesInAndTheScreenFollowsOnceTheSetsAreIn) {
    SilentListener service;
    ReadHangs(service);
    SignIn();
    LobbyDialog* lobby = OpenLobby();
    Tap(Child(*lobby, "BtnCloud"));
    ASSERT_TRUE(Spinning());
    // The waiting read holds this callback. The test calls it below in place of the service, so it
    // has to be there first.
    ASSERT_TRUE(CloudSave::instance()->OnReadCloudDataCompleted);

    // The service answers with a saved game; its preference sets then come back at once.
    CloudSave::instance()->PublicKey.clear();
    CloudSave::CloudData saved;
    saved[Type::Language] = std::make_shared<UserDataManager::Entry>(1.0);
    // Skin1 goes with the lock at index 1, which is checked once the data is in.
    saved[Type::Skin1] = std::make_shared<UserDataManager::Entry>(1.0);
    saved[Type::IsOpenCrazyMode] = std::make_shared<UserDataManager::Entry>(1.0);
    LogCapture log;
    // Calling the callback directly runs the way from saved data to entries and screen without
    // needing a reply from the listener.
    CloudSave::instance()->OnReadCloudDataCompleted(saved);
    EXPECT_EQ(log.Count("####> OnRead Bin data"), 1);
    EXPECT_FALSE(Spinning());
    // No frame runs between the callback and these checks, so the entries and the lobby have to be
    // up to date when the callback returns.
    EXPECT_EQ(Get(Type::Language), 1);
    EXPECT_EQ(Picture(lobby->logoSprite.get()), "title/title_logo_kr");
    EXPECT_FALSE(LockOf(*lobby, 1).activeSelf()) << "the restored unlock shows";
    EXPECT_FALSE(lobby->crazyModeDarkBtn->activeSelf()) << "and the restored crazy mode";

    StepSeconds(31); // the read's own end, long after its report, changes nothing
    EXPECT_EQ(log.Count("####> cloud read ended without a report"), 0);
    EXPECT_FALSE(Spinning());
}

// A restore that brings another character, language, unlock and mode shows at once, from the
// lobby's cloud button and from the options' (the lobby then lies below them): the carousel
// turns to the restored character, which is the one Play starts, and every text, the logo,
// the lock, the cover and the switches follow.
TEST_F(CloudTest, AfterARestoreTheScreensShowWhatWasRestored) {
    SilentListener service;
    ReadHangs(service);
    SignIn();
    for (bool fromOptions : {false, true}) {
        SCOPED_TRACE(fromOptions ? "options" : "lobby");
        // Each entry starts at a value other than the restored one: character 0 becomes 3, music 1
        // becomes 0, the rest go from 0 to 1. Without this the second pass would succeed on what
        // the first one left behind.
        Set(Type::CurrentCharacter, 0);
        Set(Type::Language, 0);
        Set(Type::Skin3, 0);
        Set(Type::IsOpenCrazyMode, 0);
        Set(Type::BgmVolume, 1);
        // The pass before cleared the key, so it is set again to keep the new read waiting.
        CloudSave::instance()->PublicKey = "public";
        LobbyDialog* lobby = OpenLobby();
        OptionDialog* options = fromOptions ? OpenDialog<OptionDialog>() : nullptr;
        Tap(Child(fromOptions ? static_cast<UIDialog&>(*options) : *lobby, "BtnCloud"));
        ASSERT_TRUE(CloudSave::instance()->OnReadCloudDataCompleted);

        // The service answers; the preference sets then come back at once.
        CloudSave::instance()->PublicKey.clear();
        CloudSave::CloudData saved;
        // Only the first element names std::pair; it fixes the element type, and the braced ones
        // after it convert to that type.
        for (auto [type, value] : {std::pair{Type::CurrentCharacter, 3.0},
                                   {Type::Skin3, 1.0},
                                   {Type::Language, 1.0},
                                   {Type::IsOpenCrazyMode, 1.0},
                                   {Type::BgmVolume, 0.0}})
            saved[type] = std::make_shared<UserDataManager::Entry>(value);
        CloudSave::instance()->OnReadCloudDataCompleted(saved);
        EXPECT_FALSE(Spinning());
        // The carousel needs time to turn from page 0 to page 3, so its page is read only after it
        // has come to rest.
        Settle(*lobby->scrollSnap);

        EXPECT_EQ(lobby->scrollSnap->currentPage(), 3);
        EXPECT_EQ(Get(Type::CurrentCharacter), 3);
        EXPECT_FALSE(LockOf(*lobby, 3).activeSelf());
        EXPECT_FALSE(lobby->crazyModeDarkBtn->activeSelf());
        EXPECT_EQ(Picture(lobby->logoSprite.get()), "title/title_logo_kr");
        EXPECT_EQ(TextOf(*lobby, "select"), "상어를 골라 주세요");
        if (options) {
            EXPECT_EQ(TextOf(*options, "title"), "설정");
            EXPECT_EQ(options->LanguageBtn->GetComponentInChildren<eng::Text>()->text, "한국어");
            EXPECT_EQ(Drawn(options->BgmBtn.get()), "option/option_music_off");
            manager().CloseDialog(options);
            Frame();
        }
        // Watching has to begin before the tap, or the state changes it causes would be missed.
        auto states = Watch(lobby);
        Tap(Child(*lobby, "BtnPlay"));
        // Reading the last element of an empty list is undefined, so an empty one has to end the
        // test here.
        ASSERT_FALSE(states->empty());
        EXPECT_EQ(states->back(), UIDialog::DialogState::OnClosed) << "the run starts on it";
        Frame();
    }
}

// ---- Across a restart ---------------------------------------------------------------------

namespace {
// Each launch is a fresh engine over the same preference file, as a new process would be.
class OptionsRestartTest : public ::testing::Test {
protected:
    // Declared before the engine and so destroyed after it: the directory outlives everything that
    // has files in it open.
    testing_support::TempDir dir{"reefdash-options-restart"};
    std::unique_ptr<Engine> engine;

    OptionsRestartTest() {
        Resources::SetGeneratedRoot(dir / "generated");
        audio_testing::WriteWav(dir / "generated/Sound/bgm_lobby4.wav", 2);
    }
    ~OptionsRestartTest() override {
        // The engine goes before the preferences and tables its objects may still use, and the
        // root is reset before the directory itself is destroyed.
        engine.reset();
        PlayerPrefs::Close();
        Dovr::TableLoader::ClearForTests();
        Resources::SetGeneratedRoot({});
    }
    OptionDialog* Launch() {
        // The old engine, the open preferences and the loaded tables are all dropped first, so
        // that what the new launch sees has to come from the file. Pointers from an earlier launch
        // are dead from here on.
        engine.reset();
        PlayerPrefs::Close();
        Dovr::TableLoader::ClearForTests();
        PlayerPrefs::Open(dir / "prefs.db");
        engine = std::make_unique<Engine>();
        UserDataManager::instance();
        // Templates and the scene are registered anew for each launch, since they have to be in
        // place before the scene is loaded and the dialog created.
        RegisterDialogFrameworkTemplates();
        RegisterLobbyTemplates();
        World::RegisterScene("OptionsRestart", [] {
            for (const char* name : {"Canvas", "TopCanvas", "EffectCanvas"}) {
                auto* canvas = SceneObject::Create(name);
                canvas->AddComponent<eng::Canvas>();
                canvas->AddComponent<RectTransform>();
            }
        });
        engine->world().LoadSceneNow("OptionsRestart");
        SoundManager::instance()->PlayBgm("bgm_lobby4");
        auto* options = UIDialogManager::instance()->CreateDialog<OptionDialog>();
        engine->Frame();
        return options;
    }
    // Needs music that has been started, since the pointer is not checked; Launch calls PlayBgm
    // before it returns.
    static float MusicVolume() { return SoundManager::instance()->backgroundMusic()->volume(); }
};
} // namespace

TEST_F(OptionsRestartTest, MusicSwitchedOffStaysOffAfterARestart) {
    OptionDialog* options = Launch();
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(MusicVolume(), 1) << "music is on after a first launch";
    options->BtnBgm();
    EXPECT_EQ(MusicVolume(), 0);

    // The second launch opens the same file. The pointer is replaced because the first dialog went
    // with its engine.
    options = Launch();
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(Drawn(options->BgmBtn.get()), "option/option_music_off");
    EXPECT_EQ(MusicVolume(), 0) << "the music starts silent";
    EXPECT_EQ(Drawn(options->SfxBtn.get()), "option/option_sound_on") << "the others untouched";
}
