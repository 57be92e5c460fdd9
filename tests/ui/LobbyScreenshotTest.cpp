/*
 * Opens dialogs with chosen saved values and takes a picture of each, once for language 0 and once
 * for language 1. Each round calls Begin first, then writes the values, then creates the dialog
 * and runs frames before the picture is taken. The restore test also writes values while the lobby
 * is open, to show that a dialog already on screen follows them.
 */
#include "DialogShotFixture.h"
#include "engine/device/Device.h"
#include "engine/ui/PageCarousel.h"
#include "storage/UserDataManager.h"
#include "ui/CreditDialog.h"
#include "ui/LobbyDialog.h"
#include "ui/LobbyTemplates.h"
#include "ui/NoticeTemplates.h"
#include "ui/OptionDialog.h"
#include "ui/UIDialogManager.h"
#include "ui/ingameOptionDialog.h"

#include <optional>
#include <string>
#include <utility>

using namespace eng;
using Type = UserDataManager::UserDataType;

namespace {
class LobbyScreenshot : public dialogshots::DialogShotTest {
protected:
    void RegisterTemplates() override {
        RegisterNoticeTemplates();
        RegisterLobbyTemplates();
    }
    void TearDown() override {
        // TearDown also runs after a failed ASSERT, so an override set by a test cannot leak into
        // the next one.
        Device::SetLanguageOverride(std::nullopt);
        DialogShotTest::TearDown();
    }
    static void Set(Type type, double value) { (*UserDataManager::instance())[type] = value; }
    static UIDialogManager& Manager() { return *UIDialogManager::instance(); }
    // The result is handed on unchecked, so the tests that use the lobby test it for null
    // themselves.
    LobbyDialog* OpenLobby() {
        auto* lobby = Manager().CreateDialog<LobbyDialog>();
        Frames(2);
        return lobby;
    }
    // Turns the carousel to `page` and lets it settle.
    void Turn(LobbyDialog& lobby, int page) {
        lobby.scrollSnap->GoToPage(page);
        Settle(*lobby.scrollSnap);
    }
};
} // namespace

TEST_F(LobbyScreenshot, LobbyWithTheFirstCharacterAndTheModeLocked) {
    for (int language : {0, 1}) {
        Begin(language);
        Set(Type::IsOpenCrazyMode, 0);
        LobbyDialog* lobby = OpenLobby();
        // A failed ASSERT leaves the whole test, so the other language is not tried after it.
        ASSERT_NE(lobby, nullptr);
        Shoot(*lobby, "LobbyDialog", language);
    }
}

TEST_F(LobbyScreenshot, LobbyOnALockedCharacterWithTheModeOpen) {
    for (int language : {0, 1}) {
        Begin(language);
        Set(Type::IsOpenCrazyMode, 1);
        Set(Type::Skin3, 0);
        LobbyDialog* lobby = OpenLobby();
        ASSERT_NE(lobby, nullptr);
        // Page numbers follow the character numbers, so page 3 is the one that Skin3 at 0 keeps
        // locked.
        Turn(*lobby, 3);
        Shoot(*lobby, "LobbyDialog_locked", language);
    }
}

// The lobby just after a restore has written another character, its unlock, the other
// language and the opened mode, as the restore writes them: drawn in the restored language.
TEST_F(LobbyScreenshot, LobbyAfterARestoreOfAnotherCharacterAndLanguage) {
    for (int language : {0, 1}) {
        const int restored = 1 - language;
        Begin(language);
        // The starting values differ from the ones written below, so each write is a real change
        // for the open lobby.
        Set(Type::CurrentCharacter, 0);
        Set(Type::Skin3, 0);
        Set(Type::IsOpenCrazyMode, 0);
        LobbyDialog* lobby = OpenLobby();
        ASSERT_NE(lobby, nullptr);
        // Writing 3.0 in the first pair makes the value type double, and the braced entries after
        // it take the same type.
        for (auto [type, value] : {std::pair{Type::CurrentCharacter, 3.0},
                                   {Type::Skin3, 1.0},
                                   {Type::Language, double(restored)},
                                   {Type::IsOpenCrazyMode, 1.0}})
            UserDataManager::instance()->Set(type, value, true);
        // The new character makes the carousel travel from page 0 to page 3, so the page is read
        // after it has come to rest.
        Settle(*lobby->scrollSnap);
        EXPECT_EQ(lobby->scrollSnap->currentPage(), 3);
        // The picture is filed under the language now on screen: the round that begins with 0
        // shoots as 1, and the other way round.
        Shoot(*lobby, "LobbyDialog_restored", restored);
    }
}

TEST_F(LobbyScreenshot, PermissionNoticeOnAKoreanDevice) {
    // Set once before the loop, because it has to hold for both rounds; TearDown removes it.
    Device::SetLanguageOverride("ko");
    for (int language : {0, 1}) {
        Begin(language);
        LobbyDialog* lobby = OpenLobby();
        ASSERT_NE(lobby, nullptr);
        ASSERT_TRUE(lobby->permission->activeSelf());
        Shoot(*lobby, "LobbyDialog_permission", language);
    }
}

TEST_F(LobbyScreenshot, OptionsOverTheLobby) {
    for (int language : {0, 1}) {
        Begin(language);
        // The two volumes are set to opposite values, and the pause test below uses the reverse
        // pair, so each is drawn both at 0 and at 1.
        Set(Type::BgmVolume, 0);
        Set(Type::SoundVolume, 1);
        Set(Type::IsVibrate, 1);
        OpenLobby();
        auto* options = Manager().CreateDialog<OptionDialog>();
        ASSERT_NE(options, nullptr);
        Frames(2);
        Shoot(*options, "OptionDialog", language);
    }
}

TEST_F(LobbyScreenshot, CreditsOverTheOptions) {
    for (int language : {0, 1}) {
        Begin(language);
        OpenLobby();
        Manager().CreateDialog<OptionDialog>();
        // The options get a frame of their own before the credits are created on top of them.
        Frames(1);
        auto* credits = Manager().CreateDialog<CreditDialog>();
        ASSERT_NE(credits, nullptr);
        Frames(2);
        Shoot(*credits, "CreditDialog", language);
    }
}

TEST_F(LobbyScreenshot, PauseOverThePlayField) {
    for (int language : {0, 1}) {
        Begin(language);
        Set(Type::BgmVolume, 1);
        Set(Type::SoundVolume, 0);
        Set(Type::IsVibrate, 1);
        auto* pause = Manager().CreateDialog<ingameOptionDialog>();
        ASSERT_NE(pause, nullptr);
        Frames(2);
        Shoot(*pause, "ingameOptionDialog", language);
    }
}
