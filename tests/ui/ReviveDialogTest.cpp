/*
 * Checks the revive dialog by itself: its countdown in real time, its two buttons, and that
 * nothing else dismisses it. Offer creates the dialog and records each value of its dialogAction,
 * so the answers list shows both what was answered and how often. The dialog stops game time, yet
 * its own countdown has to go on.
 */
#include "ui/ReviveDialog.h"

#include "DialogFixture.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "storage/UserDataManager.h"
#include "ui/ResultTemplates.h"

using namespace eng;
using Action = UIDialog::DialogAction;

namespace {
Button* ButtonNamed(UIDialog& d, std::string_view name) {
    for (Button* b : d.gameObject().GetComponentsInChildren<Button>(true)) {
        if (b->gameObject().name() == name) return b;
    }
    return nullptr;
}

class ReviveTest : public DialogTest {
protected:
    ReviveTest() {
        UserDataManager::instance();
        RegisterResultTemplates();
    }
    // The dialog sets the time scale to 0, which would otherwise carry over into later tests.
    ~ReviveTest() override { Time::SetTimeScale(1); }

    ReviveDialog* Offer() {
        ReviveDialog* d = manager().CreateDialog<ReviveDialog>();
        if (d) d->dialogAction.Subscribe([this](Action a) { answers.push_back(a); });
        return d;
    }
    std::vector<Action> answers; // None comes first, at subscription
};
} // namespace

TEST_F(ReviveTest, CountsFiveToZeroOverFourRealSecondsWhileTheGameStandsStill) {
    ReviveDialog* d = Offer();
    ASSERT_NE(d, nullptr);
    Step(1);
    EXPECT_EQ(Time::timeScale(), 0);
    EXPECT_EQ(d->remainTime->text, "5");

    // The figures fit a count of six units shown rounded down: after 1 s 4.5 are left, which shows
    // 4 and fills 4.5 / 6 = 0.75 of the clock. After 3.8 s 0.3 are left, which shows 0.
    StepSeconds(1); // 1.5 units a second
    EXPECT_EQ(d->remainTime->text, "4");
    EXPECT_NEAR(d->clockImage->fillAmount, 0.75f, 0.01f);
    StepSeconds(2.8f);
    EXPECT_EQ(answers, std::vector<Action>{Action::None}) << "still waiting just before 4 s";
    EXPECT_EQ(d->remainTime->text, "0");

    // This brings the total to about 4.1 s, just past the end.
    StepSeconds(0.3f);
    EXPECT_EQ(answers, (std::vector<Action>{Action::None, Action::Cancel}));
    StepSeconds(1);
    EXPECT_EQ(answers.size(), 2u) << "the countdown ended with its answer";
}

TEST_F(ReviveTest, TheBackKeyAndTheBackdropCannotDismissIt) {
    ReviveDialog* d = Offer();
    Step(1);
    Input::PushBackKey();
    Step(1);
    EXPECT_EQ(manager().GetTopDialog(), d);
    EXPECT_EQ(d->dialogAction.Value(), Action::None);
    auto* backdrop = d->transform().GetChild(0)->gameObject().GetComponent<Button>();
    ASSERT_NE(backdrop, nullptr);
    EXPECT_FALSE(backdrop->interactable);
}

TEST_F(ReviveTest, ItsButtonsAnswerOnceAndStopTheCountdown) {
    struct Case {
        const char* button;
        Action answer;
    };
    for (const Case& c : {Case{"BtnRevive", Action::Ok}, Case{"BtnCancel", Action::Cancel}}) {
        // Both cases share the list, so the first one's answers must go before the second is
        // compared.
        answers.clear();
        ReviveDialog* d = Offer();
        Step(1);
        Button* button = ButtonNamed(*d, c.button);
        ASSERT_NE(button, nullptr) << c.button;
        button->onClick.Invoke();
        EXPECT_EQ(answers, (std::vector<Action>{Action::None, c.answer})) << c.button;
        const float left = d->remaining();
        // Five seconds is longer than the whole countdown, so one that had not stopped would have
        // added a Cancel.
        StepSeconds(5);
        EXPECT_EQ(d->remaining(), left) << c.button;
        EXPECT_EQ(answers.size(), 2u) << c.button;
        // The answer alone leaves the dialog open, so it is closed here before the next case makes
        // its own.
        d->CloseDialog();
        Step(1);
    }
}
