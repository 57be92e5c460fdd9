/*
 * Opens the lobby over stored user data, then taps, drags or presses the back key, and checks what
 * is shown, what is stored and what is left on the dialog stack. Closing the lobby is what starts
 * a run, so cases record its states with Watch() and look for OnClosed to tell a start from a
 * refusal. Notices and questions both come as a ConfirmDialog above the lobby; a notice hides the
 * no button. Cases that loop close the lobby, or let a run start close it, before they open the
 * next.
 */
#include "LobbyFixture.h"
#include "data/PlayerCharacter.h"
#include "engine/core/Log.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/ui/Button.h"
#include "storage/QorvGameProperty.h"
#include "support/FullDiskVfs.h"
#include "ui/ConfirmDialog.h"
#include "ui/CreditDialog.h"
#include "ui/OptionDialog.h"
#include "ui/StringSetter.h"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

using namespace eng;
using Step = ConfirmDialog::ConfirmStep;

namespace {
// Looked up in the language set at the time of the call, so the expected text changes along with
// the lobby's.
std::string Localised(const char* key) {
    return StringSetter::LoadTextFromKey(key);
}

// The name is the second child of a page. It is reached through the page itself, so this works for
// pages that are hidden too.
std::string NameOnPage(const LobbyDialog& lobby, int page) {
    return lobby.scrollContents->GetChild(page)
        ->GetChild(1)
        ->gameObject()
        .GetComponent<eng::Text>()
        ->text;
}

// A missing dialog or text reads as empty, so the comparison fails instead of crashing the test.
std::string Message(const ConfirmDialog* confirm) {
    return confirm && confirm->mainText ? confirm->mainText->text : "";
}
} // namespace

TEST_F(LobbyTest, KoreanLogoAndTextsFollowEachLanguageSwitchAtOnce) {
    Set(Type::Language, 1);
    LobbyDialog* lobby = OpenLobby();
    ASSERT_NE(lobby, nullptr);
    EXPECT_EQ(Picture(lobby->logoSprite.get()), "title/title_logo_kr");
    EXPECT_EQ(TextOf(*lobby, "select"), Localised("str.select.character"));
    // The check above would also pass if both sides fell back to English; this one rules that out.
    EXPECT_NE(TextOf(*lobby, "select"), "Choose your shark");

    // The language is switched from the options, so the lobby has to follow while it lies under
    // another dialog.
    lobby->OnBtnOption();
    auto* options = Top<OptionDialog>();
    ASSERT_NE(options, nullptr);
    Frame();
    struct After {
        double language;
        const char* logo;
        const char* select;
        const char* hiddenName; // a page off screen follows too
        const char* languageName;
    };
    // The case begins in Korean, so the first press leads to English and the second back again.
    const After switches[] = {
        {0, "title/title_logo", "Choose your shark", "Coral", "English"},
        {1, "title/title_logo_kr", "상어를 골라 주세요", "코랄", "한국어"},
    };
    for (const After& a : switches) {
        // No frame is stepped between the press and the checks: the texts must have changed by the
        // time the press returns.
        options->BtnLanguage();
        EXPECT_EQ(Get(Type::Language), a.language);
        EXPECT_EQ(Picture(lobby->logoSprite.get()), a.logo);
        EXPECT_EQ(TextOf(*lobby, "select"), a.select);
        EXPECT_EQ(NameOnPage(*lobby, 1), a.hiddenName);
        EXPECT_EQ(options->LanguageBtn->GetComponentInChildren<eng::Text>()->text, a.languageName);
        EXPECT_EQ(TextOf(*options, "title"), Localised("str.option"))
            << "the options follow as well";
    }
}

TEST_F(LobbyTest, TheCarouselStartsOnTheChosenCharacterAndRemembersWhereItSettles) {
    Set(Type::CurrentCharacter, 2);
    LobbyDialog* lobby = OpenLobby();
    PageCarousel& carousel = *lobby->scrollSnap;
    EXPECT_EQ(carousel.currentPage(), 2);
    ASSERT_EQ(lobby->scrollContents->childCount(), 5) << "one page per character row";
    // Once settled, the page shown is the one active page.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(lobby->scrollContents->GetChild(i)->gameObject().activeSelf(), i == 2);

    // A drag of more than half a page to the left, through the input path.
    const Vector2 centre = carousel.transform().position().xy();
    // The pointer goes 400 to the left. All three events are queued before the frame, which then
    // handles the whole drag at once.
    Input::PushPointer({PointerEvent::Phase::Down, 0, {centre.x + 200, centre.y - 60}});
    Input::PushPointer({PointerEvent::Phase::Move, 0, {centre.x - 200, centre.y - 60}});
    Input::PushPointer({PointerEvent::Phase::Up, 0, {centre.x - 200, centre.y - 60}});
    Frame();
    // The page still has to glide into place; the choice is read from the store once it rests.
    Settle(carousel);
    EXPECT_EQ(carousel.currentPage(), 3);
    EXPECT_EQ(Get(Type::CurrentCharacter), 3);

    Tap(Child(*lobby, "arrowLeft"));
    Settle(carousel);
    EXPECT_EQ(Get(Type::CurrentCharacter), 2);
    // From page 2, three presses lead to 1, to 0, and then nowhere.
    for (int i = 0; i < 3; ++i) {
        Tap(Child(*lobby, "arrowLeft"));
        Settle(carousel);
    }
    EXPECT_EQ(Get(Type::CurrentCharacter), 0) << "the arrows stop at the first page";
}

TEST_F(LobbyTest, FirstShownItHidesTheGameServicesButtonAndCountsTheVisit) {
    LobbyDialog* lobby = OpenLobby();
    EXPECT_FALSE(lobby->gameCenterBtn->gameObject().activeSelf());
    // Exactly one event for one visit.
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "FN_InLobby"), 1);
    for (auto& child : lobby->gameObject().children())
        EXPECT_NE(child->name(), "bg_backBtn(Clone)") << "a tap beside the buttons starts nothing";
}

TEST_F(LobbyTest, EachLockOverlayShowsWhileItsCharacterIsLocked) {
    struct Case {
        std::vector<double> skins; // Skin1..Skin4
        std::vector<bool> locked;  // pages 0..4
    };
    const Case cases[] = {
        {{0, 0, 0, 0}, {false, true, true, true, true}},
        {{0, 1, 0, 1}, {false, true, false, true, false}},
        {{1, 1, 1, 1}, {false, false, false, false, false}},
    };
    // Page 0 has no skin entry and stays open. Page n follows the n-th skin, so skins of 0, 1, 0,
    // 1 open pages 2 and 4.
    for (const Case& c : cases) {
        const Type skins[] = {Type::Skin1, Type::Skin2, Type::Skin3, Type::Skin4};
        for (int i = 0; i < 4; ++i)
            Set(skins[i], c.skins[static_cast<std::size_t>(i)]);
        LobbyDialog* lobby = OpenLobby();
        for (int page = 0; page < 5; ++page)
            EXPECT_EQ(LockOf(*lobby, page).activeSelf(), c.locked[static_cast<std::size_t>(page)])
                << "page " << page;
        manager().CloseDialog(lobby);
        Frame();
    }
}

TEST_F(LobbyTest, ALockedCharacterStartsNothingAndSaysWhy) {
    for (const char* button : {"BtnPlay", "BtnCrazy"}) {
        SCOPED_TRACE(button);
        Set(Type::IsOpenCrazyMode, 1);
        Set(Type::Skin1, 0);
        Set(Type::CurrentCharacter, 1);
        // Any start would count this up to 5, so finding 4 after the tap shows that no run was
        // counted.
        Set(Type::GamePlayPerDay, 4);
        // Starts as false, so that a refused tap on BtnCrazy can be seen to leave the mode alone.
        UserDataManager::instance()->IsHellMode = false;
        LobbyDialog* lobby = OpenLobby();
        auto states = Watch(lobby);
        ASSERT_TRUE(LockOf(*lobby, 1).activeSelf());

        Tap(Child(*lobby, button));
        auto* notice = Top<ConfirmDialog>();
        ASSERT_NE(notice, nullptr);
        EXPECT_EQ(Message(notice), Localised("str.cant.play.character"));
        EXPECT_FALSE(notice->noBtn->activeSelf()) << "a notice: yes only";
        EXPECT_EQ(Get(Type::GamePlayPerDay), 4);
        EXPECT_FALSE(UserDataManager::instance()->IsHellMode);

        notice->BtnYes();
        Frame();
        EXPECT_EQ(manager().GetTopDialog(), lobby) << "the notice closes, the lobby stays";
        // Closing the notice must not close the lobby as well, for that would start the run just
        // refused.
        EXPECT_EQ(std::count(states->begin(), states->end(), UIDialog::DialogState::OnClosed), 0);
        manager().CloseDialog(lobby);
        Frame();
    }
}

TEST_F(LobbyTest, AnUnlockedCharacterStartsARunInTheModeOfItsButton) {
    struct Case {
        const char* button;
        bool hellMode;
    };
    for (const Case& c : {Case{"BtnPlay", false}, Case{"BtnCrazy", true}}) {
        SCOPED_TRACE(c.button);
        Set(Type::IsOpenCrazyMode, 1);
        Set(Type::Skin2, 1);
        Set(Type::CurrentCharacter, 2);
        Set(Type::GamePlayPerDay, 4);
        // Starts as the opposite of what is expected, so the button has to write the mode itself.
        UserDataManager::instance()->IsHellMode = !c.hellMode;
        LobbyDialog* lobby = OpenLobby();
        auto states = Watch(lobby);
        Tap(Child(*lobby, c.button));
        EXPECT_EQ(states->back(), UIDialog::DialogState::OnClosed) << "closing starts the run";
        EXPECT_TRUE(manager().dialogs.empty());
        // A start counts one more play: 4 becomes 5.
        EXPECT_EQ(Get(Type::GamePlayPerDay), 5);
        EXPECT_EQ(UserDataManager::instance()->IsHellMode, c.hellMode);
    }
}

TEST_F(LobbyTest, TheDarkCoverHoldsTheCrazyModeUntilItOpens) {
    struct Case {
        double open;
        bool covered;
    };
    for (const Case& c : {Case{0, true}, Case{1, false}}) {
        Set(Type::IsOpenCrazyMode, c.open);
        LobbyDialog* lobby = OpenLobby();
        auto states = Watch(lobby);
        EXPECT_EQ(lobby->crazyModeDarkBtn->activeSelf(), c.covered);
        Tap(Child(*lobby, "BtnCrazy")); // where the player taps: on the cover when it is there
        // Covered, the tap brings a notice and the lobby stays, so the case closes it. Open, the
        // lobby has closed itself by starting the run and must not be closed again.
        if (c.covered) {
            auto* notice = Top<ConfirmDialog>();
            ASSERT_NE(notice, nullptr);
            EXPECT_EQ(Message(notice), Localised("str.crazy.open"));
            EXPECT_FALSE(notice->noBtn->activeSelf());
            notice->BtnYes();
            Frame();
            EXPECT_EQ(manager().GetTopDialog(), lobby);
            manager().CloseDialog(lobby);
        } else {
            EXPECT_EQ(states->back(), UIDialog::DialogState::OnClosed);
            EXPECT_TRUE(UserDataManager::instance()->IsHellMode);
        }
        Frame();
    }
}

TEST_F(LobbyTest, ThePermissionNoticeShowsOnAKoreanDeviceUntilAcknowledgedOnce) {
    struct Case {
        const char* device;
        bool shown;
    };
    for (const Case& c : {Case{"ko", true}, Case{"en", false}, Case{"ja", false}}) {
        SCOPED_TRACE(c.device);
        // The language of the device decides about this notice, not the one chosen in the game.
        Device::SetLanguageOverride(c.device);
        LobbyDialog* lobby = OpenLobby();
        EXPECT_EQ(lobby->permission->activeSelf(), c.shown);
        if (c.shown) {
            Tap(Child(*lobby, "BtnOk"));
            EXPECT_FALSE(lobby->permission->activeSelf());
        }
        manager().CloseDialog(lobby);
        Frame();
    }
    PlayerPrefs::Close(); // as after a killed process: only what was flushed is there
    PlayerPrefs::Open(store.file());
    EXPECT_TRUE(QorvLib::QorvGameProperty::instance()->GetBool("permission_check", false));
    // The device is Korean again, so only the stored acknowledgement can keep the notice away.
    Device::SetLanguageOverride("ko");
    EXPECT_FALSE(OpenLobby()->permission->activeSelf()) << "never again";
}

// The store tells when it opens on a full disk; the lobby is the first screen after that.
TEST_F(LobbyTest, AFullDiskIsToldAtTheFirstVisitOnly) {
    {
        LogCapture quiet; // the store's complaints about the disk
        testing_support::FullDiskVfs disk;
        // The store is closed before the disk fills and opened again after, so that it meets the
        // full disk while opening, before there is a lobby to tell.
        PlayerPrefs::Close();
        disk.Fill();
        PlayerPrefs::Open(store.file());
        LobbyDialog* lobby = OpenLobby();
        auto* notice = Top<ConfirmDialog>();
        ASSERT_NE(notice, nullptr);
        EXPECT_EQ(Message(notice), Localised("str.save.full"));
        EXPECT_FALSE(notice->noBtn->activeSelf()) << "a notice: yes only";
        notice->BtnYes();
        Frame();
        EXPECT_EQ(manager().GetTopDialog(), lobby);
        manager().CloseDialog(lobby);
        Frame();

        // Still full at the next visit, or full again while a lobby is open after room came
        // back.
        lobby = OpenLobby();
        EXPECT_EQ(manager().GetTopDialog(), lobby);
        disk.Empty();
        // The store learns that there is room again from a write that succeeds, so freeing the
        // disk is not enough.
        PlayerPrefs::SetInt("room", 1);
        PlayerPrefs::Flush(); // a Save() commits later: Flush() waits for what it learns
        ASSERT_FALSE(PlayerPrefs::OutOfSpace().Value());
        disk.Fill();
        // A long value, so that the write needs new room and fails while the lobby is open.
        PlayerPrefs::SetString("room", std::string(10000, 'x'));
        PlayerPrefs::Flush();
        ASSERT_TRUE(PlayerPrefs::OutOfSpace().Value());
        Frame();
        // The store does report the full disk, yet no second notice comes up over the lobby.
        EXPECT_EQ(manager().GetTopDialog(), lobby);
        disk.Empty();
        PlayerPrefs::Close(); // while its files are still the shim's
    }
    // Opened again with the shim gone, so that the store is back on its real files.
    PlayerPrefs::Open(store.file());
}

TEST_F(LobbyTest, TheBackKeyAsksToQuitAndWithAConfirmationOpenClosesOnlyThat) {
    LobbyDialog* lobby = OpenLobby();
    auto states = Watch(lobby);

    BackKey();
    auto* ask = Top<ConfirmDialog>();
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(Message(ask), Localised("str.quit"));
    EXPECT_TRUE(ask->noBtn->activeSelf());
    Frame();
    // On the question itself the back key means no: it closes and nothing quits.
    BackKey();
    EXPECT_EQ(manager().GetTopDialog(), lobby) << "only the confirmation closed";
    EXPECT_FALSE(Device::QuitRequested());

    BackKey();
    ASSERT_NE(Top<ConfirmDialog>(), nullptr);
    Top<ConfirmDialog>()->BtnNo();
    Frame();
    EXPECT_EQ(manager().GetTopDialog(), lobby);
    EXPECT_FALSE(Device::QuitRequested());

    BackKey();
    ASSERT_NE(Top<ConfirmDialog>(), nullptr);
    Top<ConfirmDialog>()->BtnYes();
    EXPECT_TRUE(Device::QuitRequested());
    // Neither answer may close the lobby, since even a yes to quitting would then start a run
    // first.
    EXPECT_EQ(std::count(states->begin(), states->end(), UIDialog::DialogState::OnClosed), 0);
}

TEST_F(LobbyTest, TheBackKeyWithTheCreditsAboveTheLobbyClosesOnlyTheCredits) {
    LobbyDialog* lobby = OpenLobby();
    lobby->OnBtnOption();
    Frame();
    // The stack is now lobby, options, credits, and each press may take off just the top one.
    Top<OptionDialog>()->BtnCredit();
    Frame();
    ASSERT_NE(Top<CreditDialog>(), nullptr);
    BackKey();
    EXPECT_NE(Top<OptionDialog>(), nullptr);
    BackKey();
    EXPECT_EQ(manager().GetTopDialog(), lobby);
    EXPECT_EQ(manager().dialogs.size(), 1u) << "no quit confirmation on the way";
}

// A character number that names no character (from a cloud copy or a damaged entry) reads as
// the first character, so the carousel shows it and Play starts on it: the shark shown is the
// shark that plays.
TEST_F(LobbyTest, ACharacterNumberThatNamesNoCharacterPlaysTheSharkShown) {
    // Pages run from 0 to 4, so 7 is too high and -1 too low; 2.5 lies between two characters, and
    // NaN compares equal to nothing, not even itself.
    for (double stored : {7.0, 2.5, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(stored);
        // Character 3 is unlocked and chosen first, so a bad number that merely left the old
        // choice standing would show page 3 and fail.
        Set(Type::Skin3, 1);
        Set(Type::CurrentCharacter, 3); // a valid choice before
        Set(Type::CurrentCharacter, stored);
        LobbyDialog* lobby = OpenLobby();
        auto states = Watch(lobby);
        const int shown = lobby->scrollSnap->currentPage();
        EXPECT_EQ(shown, 0);
        // The entry itself must read 0: a NaN handed through would fail here whatever page is
        // shown.
        EXPECT_EQ(Get(Type::CurrentCharacter), shown);
        EXPECT_FALSE(LockOf(*lobby, shown).activeSelf());

        Tap(Child(*lobby, "BtnPlay"));
        EXPECT_EQ(Top<ConfirmDialog>(), nullptr) << "no \"still locked\" notice";
        ASSERT_FALSE(states->empty());
        EXPECT_EQ(states->back(), UIDialog::DialogState::OnClosed) << "the run starts";
        Frame();
    }
}
