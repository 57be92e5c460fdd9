/*
 * Shows the result dialog with chosen scores and checks what follows: saved bests, unlock notices,
 * the rating prompt, milestone events and scene reloads. Result sets the mode, creates the dialog
 * and hands it the score, and a Step then gives it a frame to run in. Analytics, opened addresses
 * and PlayScene loads are recorded in the fixture's members. Saved user data lasts through a whole
 * test, so cases either set the entries they depend on or build on the ones before them.
 */
#include "ui/ResultDialog.h"

#include "DialogFixture.h"
#include "engine/device/Device.h"
#include "engine/input/Input.h"
#include "engine/render/TextMetrics.h"
#include "engine/ui/Button.h"
#include "services/AnalyticsManager.h"
#include "services/LoginManager.h"
#include "storage/QorvGameProperty.h"
#include "storage/UserDataManager.h"
#include "support/RecordingAnalytics.h"
#include "ui/PlayerUnlockDialog.h"
#include "ui/ResultTemplates.h"
#include "ui/ReviewDialog.h"
#include "ui/StorePage.h"
#include "ui/StringSetter.h"

#include <algorithm>
#include <chrono>
#include <ctime>

using namespace eng;
using UserData = UserDataManager::UserDataType;

namespace {
// Builds a local time for the fake clock. std::tm counts years from 1900 and months from 0, so
// 2026, 12, 23 becomes 126, 11, 23. Noon keeps the date well away from midnight, and tm_isdst = -1
// lets mktime work out daylight saving itself.
Clock::TimePoint LocalNoon(int year, int month, int day) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = 12;
    t.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&t));
}

// Returns the first button under the dialog whose object has this name, or null when none has.
Button* ButtonNamed(UIDialog& d, std::string_view name) {
    for (Button* b : d.gameObject().GetComponentsInChildren<Button>(true)) {
        if (b->gameObject().name() == name) return b;
    }
    return nullptr;
}

class ResultTest : public DialogTest {
protected:
    // The recording SDK adds to this list in the order of sending, so tests can compare whole
    // sequences.
    std::vector<std::string> events;
    std::vector<std::string> opened; // addresses handed to the device
    // Counts the runs of the PlayScene builder, which is how a test sees that the scene was loaded
    // again.
    int reloads = 0;

    ResultTest() {
        UserDataManager::instance()->IsHellMode = false;
        RegisterResultTemplates();
        AnalyticsManager::instance().SetSdk(
            std::make_unique<testing_support::RecordingAnalytics>(events));
        Device::SetUrlOpener([this](std::string_view url) {
            opened.emplace_back(url);
            return true;
        });
        World::RegisterScene("PlayScene", [this] {
            ++reloads;
            for (const char* name : {"Canvas", "TopCanvas", "EffectCanvas"}) {
                auto* canvas = SceneObject::Create(name);
                canvas->AddComponent<eng::Canvas>();
                canvas->AddComponent<RectTransform>();
            }
        });
        // The day of the month matters: the rating cases compare a stored day with this 23.
        Clock::Set(LocalNoon(2026, 12, 23));
        LoginManager::instance()->Retry = false;
    }
    // The SDK and the address opener write into this fixture's members, so both are removed before
    // those members go. The mode, retry flag, clock and time scale are shared by the whole process
    // and would otherwise leak into the next test.
    ~ResultTest() override {
        AnalyticsManager::instance().SetSdk(nullptr);
        Device::SetUrlOpener(nullptr);
        Clock::Reset();
        Time::SetTimeScale(1);
        UserDataManager::instance()->IsHellMode = false;
        LoginManager::instance()->Retry = false;
    }

    UserDataManager& user() { return *UserDataManager::instance(); }
    // The mode is set before the dialog exists, because it decides which best score the result is
    // compared with. When the dialog cannot be created, no score is handed over and null is
    // returned.
    ResultDialog* Result(int score, bool crazy = false) {
        user().IsHellMode = crazy;
        auto* d = manager().CreateDialog<ResultDialog>();
        if (d) d->SetData(score);
        return d;
    }
    // Keeps only the milestone events, in sending order, so that others such as FN_FirstEnd do not
    // disturb the comparison.
    std::vector<std::string> Reach() const {
        std::vector<std::string> out;
        for (const auto& e : events) {
            if (e.starts_with("REACH")) out.push_back(e);
        }
        return out;
    }
    // Lists the open dialogs of one type in the manager's order, so a later one lies above an
    // earlier one. A closed dialog can still be in the list until it is destroyed, hence the check
    // for a pending destroy.
    template <class T> std::vector<T*> Open() const {
        std::vector<T*> out;
        for (auto& d : UIDialogManager::instance()->dialogs) {
            if (auto* t = dynamic_cast<T*>(d.get()); t && !d->gameObject().IsDestroyPending())
                out.push_back(t);
        }
        return out;
    }
};
} // namespace

TEST_F(ResultTest, FirstShownItStandsTheGameStillAndSendsFirstEndOnce) {
    Result(0);
    Step(1);
    EXPECT_EQ(Time::timeScale(), 0);
    ASSERT_FALSE(Open<ResultDialog>().empty());
    Open<ResultDialog>()[0]->OnBtnHome();
    Step(1);
    Result(0);
    Step(1);
    EXPECT_EQ(std::count(events.begin(), events.end(), "FN_FirstEnd"), 1);
}

TEST_F(ResultTest, EachModeUpdatesItsOwnCrossedBestEntry) {
    struct Case {
        bool crazy;
        double stored;
        int score;
        bool newBest;
    };
    // Each mode gets one score above its stored best and one that is not. The 10 against 10 shows
    // that a tie is no new best.
    for (const Case& c : {Case{false, 10, 12, true}, Case{false, 10, 10, false},
                          Case{true, 5, 8, true}, Case{true, 5, 4, false}}) {
        // The entries are crossed: a normal run is kept under BestScoreInCrazyMode and a crazy run
        // under BestScore. In the first case a normal 12 lifts BestScoreInCrazyMode from 10 to 12,
        // while BestScore keeps its 1000.
        const UserData own = c.crazy ? UserData::BestScore : UserData::BestScoreInCrazyMode;
        const UserData other = c.crazy ? UserData::BestScoreInCrazyMode : UserData::BestScore;
        user()[own] = c.stored;
        // 1000 is above every score used here, so a comparison with the wrong entry would miss the
        // new bests.
        user()[other] = 1000;
        // A new best makes this 3, well below the 10 that would bring up an unlock notice.
        user()[UserData::BestScoreCount] = 2;
        ResultDialog* d = Result(c.score, c.crazy);
        ASSERT_NE(d, nullptr);
        const double best = c.newBest ? c.score : c.stored;
        EXPECT_EQ(user()[own], best) << c.score;
        EXPECT_EQ(user()[other], 1000) << "the other mode's best stays";
        EXPECT_EQ(user()[UserData::BestScoreCount], c.newBest ? 3 : 2) << c.score;
        EXPECT_EQ(d->newIcon->gameObject().activeSelf(), c.newBest) << c.score;
        EXPECT_EQ(d->currentScore->text, std::to_string(c.score));
        EXPECT_EQ(d->bestScore->text, std::to_string(static_cast<int>(best)));
        manager().CloseDialog(d);
        Step(1);
    }
}

// A new best sends its own milestone and no other. Sending every milestone up to the score
// (as this once expected) put hundreds of events and flag writes into one frame at a high
// score, and told the funnel nothing more: each is reached only through the ones below it.
TEST_F(ResultTest, ANewBestSendsOneMilestoneOncePerInstallation) {
    struct Case {
        int score;
        bool crazy;
        std::vector<std::string> reached; // every milestone sent so far
    };
    const std::vector<Case> cases{
        {0, false, {}}, // a score of 0 reaches nothing
        {3, false, {"REACH_3"}},
        {5, false, {"REACH_3", "REACH_5"}},
        {4, false, {"REACH_3", "REACH_5"}}, // below the best
        {5, false, {"REACH_3", "REACH_5"}}, // a tie: sent already
        {2, true, {"REACH_3", "REACH_5", "REACH_CRAZY_2"}},
        {765, false, {"REACH_3", "REACH_5", "REACH_CRAZY_2", "REACH_765"}},
    };
    // The order of the cases matters, since saved bests and flags carry over. After 5 the normal
    // best is 5, so the 4 sends nothing, while the crazy 2 is measured against its own best and
    // does send.
    for (const Case& c : cases) {
        Result(c.score, c.crazy);
        EXPECT_EQ(Reach(), c.reached) << c.score;
        EXPECT_FALSE(QorvLib::QorvGameProperty::needSave) << "the flag is flushed at once";
    }
    EXPECT_TRUE(QorvLib::QorvGameProperty::instance()->GetBool("reach_765", false));
    EXPECT_TRUE(QorvLib::QorvGameProperty::instance()->GetBool("reach_crazy_2", false));
    // The jump from 5 to 765 must not mark the milestones it passed over.
    EXPECT_FALSE(QorvLib::QorvGameProperty::instance()->GetBool("reach_764", false));
}

TEST_F(ResultTest, TwoUnlocksGiveTwoDialogsAndAConfirmClosesOnlyItsOwn) {
    user()[UserData::ReviveCount] = 10;   // unlocks character 2
    user()[UserData::BestScoreCount] = 9; // this new best makes 10: character 3
    ResultDialog* result = Result(7);
    auto unlocks = Open<PlayerUnlockDialog>();
    ASSERT_EQ(unlocks.size(), 2u);
    EXPECT_EQ(manager().GetTopDialog(), unlocks[1]) << "the second lies on top";
    EXPECT_EQ(unlocks[0]->nameTxt->text, StringSetter::LoadTextFromKey("str.char.2"));
    EXPECT_EQ(unlocks[1]->nameTxt->text, StringSetter::LoadTextFromKey("str.char.3"));
    Step(1);

    unlocks[1]->BtnConfirm();
    Step(1);
    EXPECT_EQ(Open<PlayerUnlockDialog>().size(), 1u);
    EXPECT_EQ(manager().GetTopDialog(), unlocks[0]);
    // The first notice is closed through its button and not by calling the method, so the button's
    // wiring is tested too.
    ButtonNamed(*unlocks[0], "BtnConfirm")->onClick.Invoke();
    Step(1);
    EXPECT_EQ(manager().GetTopDialog(), result);
    EXPECT_EQ(reloads, 0);

    // The revive count is still 10, and the equal score leaves the best count at 10, so both
    // conditions still hold. Only the memory of the earlier unlocks keeps the notices away.
    Result(7);
    EXPECT_TRUE(Open<PlayerUnlockDialog>().empty()) << "unlocked once";
}

TEST_F(ResultTest, CrazyModeOpensAtFiftyInBothModes) {
    for (bool crazy : {false, true}) {
        for (int score : {49, 50}) {
            // Cleared for each score, or the flag opened by a 50 would still be set when the next
            // 49 is checked.
            user()[UserData::IsOpenCrazyMode] = 0;
            Result(score, crazy);
            EXPECT_EQ(user()[UserData::IsOpenCrazyMode], score >= 50 ? 1 : 0)
                << score << (crazy ? " crazy" : " normal");
        }
    }
}

TEST_F(ResultTest, TheRetryAsksForARatingOnlyWhenItsRuleSaysSo) {
    // answered holds the saved reply: 0 for never asked, 1 for answered for good, 2 for later.
    // plays is the day's run count before the retry and playsAfter the count once the retry has
    // gone through.
    struct Case {
        const char* what;
        double answered, bestCount, day, plays;
        bool asks;
        double playsAfter;
    };
    // Must equal the day of the month that the fixture's constructor gives the clock.
    const double today = 23;
    // Someone never asked is prompted from three bests on, whatever the play count. After "later"
    // the stored day must be today and five runs must already be counted: 5 becomes 6 and asks, 4
    // becomes 5 and does not. A final answer stops the counting as well, so 9 stays 9.
    for (const Case& c : {
             Case{"never asked, three bests", 0, 3, today, 0, true, 1},
             Case{"never asked, two bests", 0, 2, today, 7, false, 8},
             Case{"later, the stored day, five runs", 2, 0, today, 5, true, 6},
             Case{"later, the stored day, four runs", 2, 0, today, 4, false, 5},
             Case{"later, another day, five runs", 2, 0, today + 1, 5, false, 6},
             Case{"answered for good", 1, 9, today, 9, false, 9},
         }) {
        reloads = 0;
        LoginManager::instance()->Retry = false;
        user()[UserData::IsConfirmReiviewDialog] = c.answered;
        user()[UserData::BestScoreCount] = c.bestCount;
        user()[UserData::Day] = c.day;
        user()[UserData::GamePlayPerDay] = c.plays;
        ResultDialog* d = Result(0);
        Step(1);
        d->OnBtnRetry();
        if (c.asks) {
            ASSERT_EQ(Open<ReviewDialog>().size(), 1u) << c.what;
            EXPECT_FALSE(LoginManager::instance()->Retry) << c.what;
            Step(1);
            EXPECT_EQ(reloads, 0) << c.what << ": the retry waits for the answer";
            // Any answer releases the retry that was waiting, so from here on both branches must
            // end in the same state.
            Open<ReviewDialog>()[0]->BtnCancel();
        } else {
            EXPECT_TRUE(Open<ReviewDialog>().empty()) << c.what;
        }
        EXPECT_TRUE(LoginManager::instance()->Retry) << c.what;
        EXPECT_EQ(Time::timeScale(), 1) << c.what;
        EXPECT_EQ(user()[UserData::GamePlayPerDay], c.playsAfter) << c.what;
        // The scene load needs a frame to run before the count can show it.
        Step(1);
        EXPECT_EQ(reloads, 1) << c.what;
    }
}

TEST_F(ResultTest, TheBackKeyOnTheRatingPromptAnswersThePromptAlone) {
    user()[UserData::IsConfirmReiviewDialog] = 0;
    user()[UserData::BestScoreCount] = 3;
    user()[UserData::GamePlayPerDay] = 0;
    Result(0)->OnBtnRetry();
    ASSERT_EQ(Open<ReviewDialog>().size(), 1u);
    Step(1);
    Input::PushBackKey();
    Step(1);
    EXPECT_TRUE(Open<ReviewDialog>().empty());
    EXPECT_EQ(user()[UserData::IsConfirmReiviewDialog], 2) << "answered later";
    // Going home clears Retry. Finding it still set proves that the key did not also reach the
    // result dialog under the prompt.
    EXPECT_TRUE(LoginManager::instance()->Retry) << "the result's home did not fire";
    Step(2);
    EXPECT_EQ(reloads, 1);
}

TEST_F(ResultTest, AReviewDialogThatCannotBeMadeLetsTheRetryGoAhead) {
    // This template leaves its object without a ReviewDialog component, so asking for that dialog
    // yields none.
    Templates::Register("DialogPrefab/ReviewDialog", [](SceneObject&) {});
    user()[UserData::IsConfirmReiviewDialog] = 0;
    user()[UserData::BestScoreCount] = 3;
    user()[UserData::GamePlayPerDay] = 0;
    Result(0)->OnBtnRetry();
    EXPECT_TRUE(LoginManager::instance()->Retry);
    // The run is counted even though the prompt never appeared.
    EXPECT_EQ(user()[UserData::GamePlayPerDay], 1);
    Step(1);
    EXPECT_EQ(reloads, 1);
}

TEST_F(ResultTest, ReviewAnswersAreKept) {
    struct Case {
        const char* button;
        int monthDay;
        double stored, day;
        bool opensStore;
    };
    // Confirm and cancel both store 1 and leave the day alone, but only confirm opens the store.
    // Later and the back key store 2 and the day of the month plus one: 10 gives 11, and 31 gives
    // 32 with no wrap to the next month.
    for (const Case& c : {Case{"BtnConfirm", 10, 1, 0, true}, Case{"BtnCancel", 10, 1, 0, false},
                          Case{"BtnLater", 10, 2, 11, false}, Case{"BtnLater", 31, 2, 32, false},
                          Case{"back key", 31, 2, 32, false}}) {
        Clock::Set(LocalNoon(2026, 12, c.monthDay));
        opened.clear();
        // Zero is no day of the month, so an answer that leaves the day alone can be told from one
        // that writes it.
        user()[UserData::Day] = 0;
        ReviewDialog* d = manager().CreateDialog<ReviewDialog>();
        ASSERT_NE(d, nullptr);
        Step(1);
        if (std::string_view(c.button) == "back key") {
            Input::PushBackKey();
        } else {
            ButtonNamed(*d, c.button)->onClick.Invoke();
        }
        Step(1);
        EXPECT_TRUE(Open<ReviewDialog>().empty()) << c.button;
        EXPECT_EQ(user()[UserData::IsConfirmReiviewDialog], c.stored) << c.button;
        EXPECT_EQ(user()[UserData::Day], c.day) << c.button << " on the " << c.monthDay;
        // The whole list is compared, so opening the store twice would fail as well.
        EXPECT_EQ(opened, c.opensStore ? std::vector<std::string>{StorePage::Get()}
                                       : std::vector<std::string>{})
            << c.button;
    }
    EXPECT_TRUE(StorePage::Get().starts_with("https://"));
}

TEST_F(ResultTest, HomeAndTheBackKeyReloadWithoutARetry) {
    ResultDialog* d = Result(0);
    Step(1);
    d->OnBtnHome();
    EXPECT_EQ(Time::timeScale(), 1);
    Step(1);
    EXPECT_EQ(reloads, 1);
    EXPECT_FALSE(LoginManager::instance()->Retry);

    // Under an unlock notice the first press closes the notice alone: a press acts on the top
    // dialog only, and leaving the result under it would drop the notice unread.
    user()[UserData::ReviveCount] = 10;
    Result(0);
    ASSERT_EQ(Open<PlayerUnlockDialog>().size(), 1u);
    // Set by hand so that the two presses can be told apart: only the result's home clears it, and
    // the first press must leave it set.
    LoginManager::instance()->Retry = true;
    Step(1);
    Input::PushBackKey();
    Step(1);
    EXPECT_TRUE(Open<PlayerUnlockDialog>().empty());
    EXPECT_TRUE(LoginManager::instance()->Retry);
    Step(1);
    EXPECT_EQ(reloads, 1);
    // With the notice gone the same key reaches the result, where it acts as home: Retry is
    // cleared, time runs again and the scene is loaded a second time.
    Input::PushBackKey();
    Step(1);
    EXPECT_FALSE(LoginManager::instance()->Retry);
    EXPECT_EQ(Time::timeScale(), 1);
    Step(1);
    EXPECT_EQ(reloads, 2);
}

TEST_F(ResultTest, AMedalComesWithItsPictureAndTheBubbleFitsItsText) {
    ResultDialog* d = Result(75); // gold: grade 20
    EXPECT_EQ(d->medalPath(), "Medal/medal_gold");
    // The medal is the node's first child (the fire effect, where its template is registered,
    // burns beside it).
    ASSERT_GE(d->medalPos->transform().childCount(), 1u);
    auto* medal = d->medalPos->transform().GetChild(0)->gameObject().GetComponent<Image>();
    ASSERT_NE(medal, nullptr);
    EXPECT_NE(medal->sprite, nullptr);
    EXPECT_EQ(d->speech->text,
              ResultDialog::SpeechText(StringSetter::LoadTextFromKey("str.medal.gold"), 20));
    // The comparison above would also hold for a text with no grade slot, so the number itself is
    // looked for.
    EXPECT_NE(d->speech->text.find("20"), std::string::npos);
    const float width =
        TextMetrics::Measure(d->speech->text, d->speech->fontSize, d->speech->bold).x;
    // The bubble is the measured text width plus 100, and measuring must use the label's own size
    // and weight to agree with it.
    EXPECT_NEAR(d->bubble->gameObject().GetComponent<RectTransform>()->size().x, width + 100, 0.5f);
    EXPECT_TRUE(d->bubble->gameObject().activeSelf());

    ResultDialog* none = Result(3); // no medal, grade 0
    EXPECT_TRUE(none->medalPath().empty());
    EXPECT_EQ(none->medalPos->transform().childCount(), 0u);
    EXPECT_FALSE(none->bubble->gameObject().activeSelf());
}

TEST_F(ResultTest, TheSpeechReplacesOnlyTheGradeSlot) {
    struct Case {
        const char* format;
        float grade;
        const char* text;
    };
    // Whole grades print without decimals, and every {0} is replaced. Other braces and an unclosed
    // slot stay as they are. Doubled braces are no escape: in "{{0}}" the inner slot becomes 1 and
    // the outer pair remains, giving "{1}".
    for (const Case& c : {Case{"Top {0}%!", 70, "Top 70%!"}, Case{"{0}/{0}", 2.5f, "2.5/2.5"},
                          Case{"{1} {x} {} {0", 5, "{1} {x} {} {0"}, Case{"{{0}}", 1, "{1}"},
                          Case{"no slot", 3, "no slot"}}) {
        EXPECT_EQ(ResultDialog::SpeechText(c.format, c.grade), c.text) << c.format;
    }
}

// The fixed texts laid out ahead must be those the dialogs draw, to the size, weight, wrapping
// width and alignment: one that drifts from its dialog is laid out in the frame that opens it
// again, and nothing else would show it.
TEST_F(ResultTest, EveryFixedTextOfTheDialogsIsOneLaidOutAhead) {
    const std::vector<ResultText> prepared = ResultTexts();
    int checked = 0;
    for (const char* path : {"DialogPrefab/ReviveDialog", "DialogPrefab/ResultDialog",
                             "DialogPrefab/PlayerUnlockDialog", "DialogPrefab/ReviewDialog"}) {
        UIDialog* dialog = manager().CreateDialog(path);
        ASSERT_NE(dialog, nullptr) << path;
        Step();
        for (Text* text : dialog->gameObject().GetComponentsInChildren<Text>(true)) {
            const auto* setter = text->gameObject().GetComponent<StringSetter>();
            // A text without a setter has no fixed key, so it cannot be among those laid out
            // ahead.
            if (!setter) continue;
            const std::string& key = setter->StringKey;
            // Entries may have a null key, and comparing a std::string with a null pointer is
            // undefined, so the pointer is tested first.
            auto same = std::find_if(prepared.begin(), prepared.end(),
                                     [&](const ResultText& t) { return t.key && key == t.key; });
            ASSERT_NE(same, prepared.end()) << path << ": " << key << " is not laid out ahead";
            const TextLook& look = same->look;
            // A width of 0 stands for a text that does not wrap.
            const float wrap =
                text->wrap ? text->gameObject().GetComponent<RectTransform>()->rect().width : 0;
            EXPECT_EQ(look.fontSize, text->fontSize) << key;
            EXPECT_EQ(look.bold, text->bold) << key;
            EXPECT_EQ(look.wrapWidth, wrap) << key;
            EXPECT_EQ(look.alignment, text->alignment) << key;
            ++checked;
        }
        manager().CloseDialog(dialog);
        Step();
    }
    // Without this the test would pass even if the loops found no keyed text at all.
    EXPECT_GT(checked, 0) << "the dialogs' keyed texts were found";
}
