/*
 * Drives the cheer-up, tutorial and confirmation dialogs with scores, taps, swipes and keys, then
 * checks the scene, the saved data, the time scale and the recorded events. A common fixture holds
 * the setup and the input helpers, and one fixture per dialog adds an Open that runs a first step,
 * so that the dialog has been shown before a test looks at it. Pointer and key input is queued and
 * handled in the next step, so a push is followed by Step or Frame before its effect is read.
 * Score changes, by contrast, act at once.
 */
#include "DialogFixture.h"
#include "data/Setting.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/render/TextMetrics.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/PageCarousel.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiLayout.h"
#include "gameplay/FamilySharkObject.h"
#include "gameplay/PlayingGameManager.h"
#include "gameplay/PopupTemplates.h"
#include "services/AnalyticsManager.h"
#include "storage/UserDataManager.h"
#include "support/RecordingAnalytics.h"
#include "ui/CheerUpDialog.h"
#include "ui/ConfirmDialog.h"
#include "ui/NoticeTemplates.h"
#include "ui/StringSetter.h"
#include "ui/TutoDialog.h"
#include "ui/ingameOptionDialog.h"

#include <stdexcept>
#include <string>
#include <vector>

using namespace eng;
using Type = UserDataManager::UserDataType;

namespace {
// The dialog scene with the shipped tables, the family-shark and notice templates, and the
// analytics events recorded.
class NoticeTest : public DialogTest {
protected:
    std::vector<std::string> sent;

    NoticeTest() {
        UserDataManager::instance();
        SetLanguage(0);
        RegisterPopupTemplates();
        RegisterNoticeTemplates();
        AnalyticsManager::instance().SetSdk(
            std::make_unique<testing_support::RecordingAnalytics>(sent));
    }
    ~NoticeTest() override {
        // The recorder writes into the sent vector, which dies with this fixture, so the manager
        // has to drop the recorder first.
        AnalyticsManager::instance().SetSdk(nullptr);
        Time::SetTimeScale(1);
    }

    static void SetLanguage(double language) {
        (*UserDataManager::instance())[Type::Language] = language;
    }
    // Replaces the whole settings table with one that holds this single row. The tests call it
    // before they open the dialog.
    static void SetInterval(float interval) {
        Dovr::SettingData::ClearForTests();
        Dovr::SettingData table;
        table.settings = {{"familyshark_appearance_interval", interval}};
        table.Init();
    }
    static void SetScore(double score) {
        (*PlayingGameManager::instance())[PlayingGameManager::DataType::GameScore] = score;
    }
    // One frame with the layout pass the backends run before drawing, so taps find targets.
    void Frame() {
        Step(1);
        UiLayout::Apply(world());
    }
    // Press and release go into separate frames, so the press is handled before the release
    // arrives.
    void Tap(Vector2 at) {
        Input::PushPointer({PointerEvent::Phase::Down, 0, at});
        Frame();
        Input::PushPointer({PointerEvent::Phase::Up, 0, at});
        Frame();
    }
    static Vector2 CanvasPoint(const SceneObject& o) { return o.transform().position().xy(); }
    static SceneObject& Child(const UIDialog& d, const char* name) {
        for (auto& c : d.gameObject().GetComponentsInChildren<Transform>(true)) {
            if (c->gameObject().name() == name) return c->gameObject();
        }
        throw std::runtime_error(std::string("no child ") + name);
    }
    static double TutoCheck() { return (*UserDataManager::instance())[Type::TutoCheck]; }
    // Searches the direct children by name, so it also works for a dialog that has no backdrop.
    static bool HasBackdrop(const UIDialog& d) {
        for (auto& c : d.gameObject().children()) {
            if (c->name() == "bg_backBtn(Clone)") return true;
        }
        return false;
    }
    // Takes the first child without checking its name. That fits the tutorial and the
    // confirmation; in the cheer-up the first child is a shark.
    static Button* Backdrop(const UIDialog& d) {
        return d.transform().GetChild(0)->gameObject().GetComponent<Button>();
    }
};

// ---- Cheer-up -----------------------------------------------------------------------------

class CheerUpTest : public NoticeTest {
protected:
    // Runs a plain step without the layout pass, so a test that needs positions on the canvas has
    // to call Frame itself.
    CheerUpDialog* Open() {
        auto* d = manager().CreateDialog<CheerUpDialog>();
        Step(1); // first shown
        return d;
    }
    // The sharks are children 0 to 2 of the dialog, named cheerup1 to cheerup3, so an index is one
    // less than the number in the name.
    static SceneObject& Shark(CheerUpDialog* d, int i) {
        return d->transform().GetChild(i)->gameObject();
    }
    // Feeds the scores in order; the sharks that came out, in order of appearance. Each is
    // sent off at once, as if it had swum its round.
    static std::vector<int> Feed(CheerUpDialog* d, const std::vector<double>& scores) {
        std::vector<int> shown;
        for (double s : scores) {
            // No step is needed after this: the dialog reacts to the new score during the write,
            // and the sharks can be read right away.
            SetScore(s);
            for (int i = 0; i < 3; ++i) {
                if (!Shark(d, i).activeSelf()) continue;
                shown.push_back(i);
                // Without hiding it, the same shark would be counted again at the next score.
                Shark(d, i).SetActive(false);
            }
        }
        return shown;
    }
    // Both ends are included: Steps(0, 29) gives the 30 values 0 to 29. The result is empty when
    // from is above to.
    static std::vector<double> Steps(double from, double to) {
        std::vector<double> out;
        for (double s = from; s <= to; ++s)
            out.push_back(s);
        return out;
    }
};

TEST_F(CheerUpTest, FirstShownFillsEveryBubbleWithItsLineAndHidesTheSharks) {
    for (double language : {0.0, 1.0}) {
        SetLanguage(language);
        CheerUpDialog* d = Open();
        ASSERT_EQ(d->transform().childCount(), 3) << "the sharks are its only children";
        EXPECT_FALSE(HasBackdrop(*d));
        for (int i = 0; i < 3; ++i) {
            SceneObject& shark = Shark(d, i);
            EXPECT_EQ(shark.name(), "cheerup" + std::to_string(i + 1));
            EXPECT_NE(shark.GetComponent<FamilySharkObject>(), nullptr);
            EXPECT_FALSE(shark.activeSelf());
            auto* text = shark.GetComponentInChildren<Text>(true);
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(text->text, StringSetter::LoadTextFromKey("str." + shark.name()));
            // A key without an entry yields a text that begins with '!'. The comparison above
            // would still hold then, as both sides would carry the same marker, so this check is
            // needed too.
            EXPECT_NE(text->text[0], '!') << "every line is in the table";
            auto& bubble = shark.transform().GetChild(0)->gameObject();
            EXPECT_NE(bubble.GetComponent<Image>(), nullptr);
            EXPECT_FLOAT_EQ(bubble.GetComponent<RectTransform>()->size().x,
                            TextMetrics::Measure(text->text, text->fontSize, text->bold).x + 100);
            EXPECT_FLOAT_EQ(bubble.GetComponent<RectTransform>()->size().y, 112);
        }
        // Closed and stepped away so that the next language starts with a newly created dialog.
        d->CloseDialog();
        Step(1);
    }
}

TEST_F(CheerUpTest, SharksComeOutByScoreAndInterval) {
    // One run of the dialog: the scores are fed in order, and shown lists the expected shark
    // indices in order of appearance.
    struct Case {
        const char* what;
        float interval;
        std::vector<double> scores;
        std::vector<int> shown;
    };
    // A band is the score divided by the interval. With interval 30, the scores 30, 60 and 90 fall
    // in bands 1, 2 and 3 and bring sharks 0, 1 and 2. If 120 follows directly, band 4 is turn 0
    // and shows nobody, and 150 starts again with shark 0. In small steps a further score such as
    // 91 arrives while the third turn is on; that ends the cycle, so nothing more appears up to
    // 400. With interval 10, a jump from 0 to 35 lands in band 3 and brings shark 2 alone.
    const Case cases[] = {
        {"small steps: mum, dad, grandma, then the run's cycle is over",
         30,
         Steps(0, 400),
         {0, 1, 2}},
        {"below the interval nobody", 30, Steps(0, 29), {}},
        {"one value per band: turn 0 shows nobody, the next band starts over",
         30,
         {30, 60, 90, 120, 150},
         {0, 1, 2, 0}},
        {"a jump straight into the third band", 10, {0, 35, 36, 39}, {2}},
        {"a bigger interval", 100, Steps(0, 350), {0, 1, 2}},
        {"interval 0 shows nobody", 0, Steps(0, 200), {}},
        {"a negative interval shows nobody", -5, Steps(0, 200), {}},
        {"an interval below 1 truncates to 0: nobody", 0.5f, Steps(0, 200), {}},
    };
    for (const Case& c : cases) {
        SetInterval(c.interval);
        // The dialog counts the score it finds on opening, so the last score of the case before,
        // such as 400, must not be left standing.
        SetScore(0);
        CheerUpDialog* d = Open();
        EXPECT_EQ(Feed(d, c.scores), c.shown) << c.what;
        d->CloseDialog();
        Step(1);
    }
}

TEST_F(CheerUpTest, SharksSwimLeftRightLeftAndTheCycleEndsAtTurnThree) {
    SetInterval(30);
    CheerUpDialog* d = Open();
    const float dirs[] = {-1, 1, -1};
    for (int i = 0; i < 3; ++i) {
        // The scores 30, 60 and 90 open the three bands in turn, one shark for each.
        SetScore(30.0 * (i + 1));
        EXPECT_EQ(Shark(d, i).GetComponent<FamilySharkObject>()->MoveDir, (Vector3{dirs[i], 0, 0}));
    }
    // 91 is still in the band of 90, so the turn stays at 3 and the cycle ends here.
    SetScore(91);
    EXPECT_EQ(d->curSharkTurn(), 3);
    StepSeconds(3); // every shark swims out and back, and hides
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(Shark(d, i).activeSelf());
    // In a fresh cycle 150 would bring shark 0, as the table in the test above shows. Here the
    // cycle is over, so neither 150 nor the bands after it bring anyone.
    EXPECT_TRUE(Feed(d, {150, 180, 210, 240}).empty());
}

TEST_F(CheerUpTest, TheCurrentScoreCountsAtOnce) {
    SetInterval(30);
    // 65 lies in the second band of 30. It is written before the dialog opens and does not change
    // afterwards, so the shark can only come from the score found on opening.
    SetScore(65);
    CheerUpDialog* d = Open();
    EXPECT_TRUE(Shark(d, 1).activeSelf()) << "dad, for the second band";
    EXPECT_FALSE(Shark(d, 0).activeSelf());
}

TEST_F(CheerUpTest, TapsGoThroughToThePlayField) {
    auto* field = SceneObject::Create("PlayField", &Canvas("Canvas")->transform());
    auto* rect = field->AddComponent<RectTransform>();
    // Anchors from 0 to 1 with no extra size stretch the field over its whole parent, so it lies
    // beneath the sharks wherever they are.
    rect->anchorMin = {0, 0};
    rect->anchorMax = {1, 1};
    rect->sizeDelta = {0, 0};
    auto* panel = field->AddComponent<Button>();
    int taps = 0;
    // Counts presses and not releases, so each Tap adds one.
    panel->onPointerDown.Subscribe([&taps](const PointerEvent&) { ++taps; });

    SetInterval(30);
    CheerUpDialog* d = Open();
    SetScore(30);
    // The shark has just been switched on, so the layout has to run before its position is used.
    Frame();
    SceneObject& shark = Shark(d, 0);
    ASSERT_TRUE(shark.activeInHierarchy());
    // Both the shark and its text are tried, because either one could catch the tap on its own.
    for (const SceneObject* o : {&shark, &shark.GetComponentInChildren<Text>()->gameObject()}) {
        EXPECT_EQ(Input::TopTargetAt(CanvasPoint(*o)), panel) << o->name();
        Tap(CanvasPoint(*o));
    }
    EXPECT_EQ(taps, 2);
}

TEST_F(CheerUpTest, TheBackKeyOpensTheInGameOptionsOnlyWhenItIsTheLastDialog) {
    CheerUpDialog* d = Open();
    {
        // A layout that brings no dialog (registered here, so other tests' real layout cannot
        // stand in for it when the binary runs them all in one process).
        eng::Templates::Register("DialogPrefab/ingameOptionDialog",
                                 [](SceneObject& root) { root.AddComponent<RectTransform>(); });
        // Has to exist before the key is handled, or the message would be missed.
        LogCapture log(true);
        Input::PushBackKey();
        Step(1);
        EXPECT_EQ(log.Count("dialog prefab without a dialog : DialogPrefab/ingameOptionDialog"), 1)
            << "no options: logged, and the run goes on";
        EXPECT_EQ(manager().dialogs.size(), 1);
    }

    // A stand-in for the options' layout, which pause the run.
    eng::Templates::Register("DialogPrefab/ingameOptionDialog", [](SceneObject& root) {
        root.AddComponent<RectTransform>();
        root.AddComponent<ingameOptionDialog>();
        Time::SetTimeScale(0);
    });
    // The path now has the layout registered last, so the same key press brings up a second
    // dialog.
    Input::PushBackKey();
    Step(1);
    ASSERT_EQ(manager().dialogs.size(), 2);
    UIDialog* options = manager().GetTopDialog();
    EXPECT_EQ(options->gameObject().name(), "ingameOptionDialog");
    EXPECT_EQ(Time::timeScale(), 0);

    Input::PushBackKey(); // the options close; the cheer-up does not open them again
    Step(1);
    EXPECT_EQ(manager().dialogs.size(), 1);
    EXPECT_EQ(manager().GetTopDialog(), d);
    EXPECT_EQ(Time::timeScale(), 1) << "the run resumes when the options close";

    // Held as a Ref because the object is destroyed by the key press below; the Ref then tests
    // false, where a raw pointer would dangle.
    Ref<TestDialog> above = manager().CreateDialog<TestDialog>("TestDialog");
    Step(1);
    Input::PushBackKey();
    Step(1);
    EXPECT_FALSE(above);
    EXPECT_EQ(manager().dialogs.size(), 1) << "the dialog above took the key; no options";
}

// ---- Tutorial -----------------------------------------------------------------------------

class TutoTest : public NoticeTest {
protected:
    TutoDialog* Open() {
        auto* d = manager().CreateDialog<TutoDialog>();
        Frame(); // first shown
        return d;
    }
    static PageCarousel* Carousel(TutoDialog* d) {
        return d->gameObject().GetComponentInChildren<PageCarousel>();
    }
    void Settle(TutoDialog* d) {
        // Gives up after 300 frames, so a carousel that keeps moving fails the assertion below
        // instead of hanging the run.
        for (int i = 0; i < 300 && Carousel(d)->moving(); ++i)
            Frame();
        ASSERT_FALSE(Carousel(d)->moving());
    }
    void GoTo(TutoDialog* d, int page) {
        Carousel(d)->GoToPage(page);
        // Settle runs no frame when nothing is moving, so this one makes sure that at least one
        // passes, even if the page is already the current one.
        Frame();
        Settle(d);
    }
    // Which dot is the current one: "o" for tuto_bluedot, "." for tuto_dot.
    static std::string Dots(TutoDialog* d) {
        std::string out;
        for (auto& dot : d->pages) {
            const std::string& path = dot->sprite->path();
            // Any other picture gives "?", so a wrong sprite fails the comparison instead of
            // passing for a plain dot.
            out += path == "tuto2/tuto_bluedot" ? "o" : path == "tuto2/tuto_dot" ? "." : "?";
        }
        return out;
    }
    static bool StartShown(TutoDialog* d) { return d->btnStart->activeInHierarchy(); }
};

TEST_F(TutoTest, FirstShownShowsPageOneAndSendsTheStartOnce) {
    TutoDialog* d = Open();
    EXPECT_EQ(d->titleTxt->text, "Tap to dash");
    EXPECT_EQ(Dots(d), "o..");
    EXPECT_EQ(d->scrollContents->childCount(), 3);
    EXPECT_FALSE(StartShown(d));
    // The whole list is compared, so a second start event would fail here as well as a missing
    // one.
    EXPECT_EQ(sent, (std::vector<std::string>{"FN_TutoStart"}));
    EXPECT_FALSE(Backdrop(*d)->interactable) << "a tap beside the pages does not close it";
}

TEST_F(TutoTest, PagesMoveTheDotAndTitleAndTheStartButtonShowsFromTheThirdPage) {
    SetLanguage(1);
    TutoDialog* d = Open();
    EXPECT_EQ(d->titleTxt->text, "터치해서 돌진!");
    struct Expected {
        int page;
        const char* dots;
        const char* titleKey;
        bool start;
    };
    // The rows run on one dialog and build on each other. Pages count from 0, so the row for page
    // 2 is the one that brings the start button, and the rows after it expect it to be still
    // there.
    const Expected steps[] = {
        {1, ".o.", "str.tuto2", false},
        {2, "..o", "str.tuto3", true},
        {1, ".o.", "str.tuto2", true}, // once shown it stays
        {0, "o..", "str.tuto1", true},
    };
    for (const Expected& s : steps) {
        GoTo(d, s.page);
        EXPECT_EQ(Dots(d), s.dots) << "page " << s.page;
        EXPECT_EQ(d->titleTxt->text, StringSetter::LoadTextFromKey(s.titleKey));
        EXPECT_EQ(StartShown(d), s.start) << "page " << s.page;
    }
}

TEST_F(TutoTest, ASwipeTurnsThePage) {
    TutoDialog* d = Open();
    const Vector2 centre = CanvasPoint(Child(*d, "scroll"));
    Input::PushPointer({PointerEvent::Phase::Down, 0, centre});
    Frame();
    for (int i = 1; i <= 10; ++i) {
        // Ten moves of 40 to the left, one per frame, add up to 400. The release comes at that
        // same point, so it adds no movement of its own.
        Input::PushPointer({PointerEvent::Phase::Move, 0, centre - Vector2{40.0f * i, 0}});
        Frame();
    }
    Input::PushPointer({PointerEvent::Phase::Up, 0, centre - Vector2{400, 0}});
    Frame();
    Settle(d);
    EXPECT_EQ(Carousel(d)->currentPage(), 1);
    EXPECT_EQ(Dots(d), ".o.");
    EXPECT_EQ(d->titleTxt->text, "Aim for the gap");
}

// A desktop newcomer has no swipe: a click on the page or a dot, or a key, must turn it too.
TEST_F(TutoTest, ClicksOnThePageOrADotAndKeysTurnThePages) {
    TutoDialog* d = Open();
    const Vector2 centre = CanvasPoint(Child(*d, "scroll"));
    // Within this test the name hides the fixture's Step method, so frames are run with Frame.
    struct Step {
        const char* action; // "tap", "dot<n>" (1-based) or a key name
        int page;           // where it settles
    };
    // Each row starts from the page where the one before it ended, beginning at page 0. The order
    // matters: "dot3" goes from 0 to 2, skipping a page, and the final "Enter" goes from 1 to 2
    // although the start button has been shown since the second tap. It turns the page there and
    // does not press the button. The checks below need the run to end on page 2.
    const Step steps[] = {
        {"tap", 1},   {"tap", 2},   {"tap", 2},                             // the last page stays
        {"dot1", 0},  {"dot3", 2},  {"dot2", 1}, {"Left", 0},  {"Left", 0}, // the first page stays
        {"Right", 1}, {"Space", 2}, {"Left", 1}, {"Enter", 2},
    };
    for (const Step& s : steps) {
        const std::string action = s.action;
        if (action == "tap") {
            Tap(centre);
        } else if (action.starts_with("dot")) {
            Tap(CanvasPoint(Child(*d, action.c_str())));
        } else {
            // A name other than Left, Right or Space is sent as Enter.
            Input::PushKey(action == "Left"    ? Key::Left
                           : action == "Right" ? Key::Right
                           : action == "Space" ? Key::Space
                                               : Key::Enter);
            Frame();
        }
        Settle(d);
        EXPECT_EQ(Carousel(d)->currentPage(), s.page) << "after " << action;
        std::string dots = "...";
        // The page number is the position of the current dot: page 1 gives ".o.".
        dots[static_cast<std::size_t>(s.page)] = 'o';
        EXPECT_EQ(Dots(d), dots) << "after " << action;
    }
    EXPECT_EQ(TutoCheck(), 0) << "no key closed it on the way";

    // Under another dialog a key reaches that one, not the pages.
    auto* above = manager().CreateDialog<TestDialog>("TestDialog");
    Frame();
    Input::PushKey(Key::Left);
    Frame();
    Settle(d);
    // Left would have led to page 1 if the key had reached the tutorial.
    EXPECT_EQ(Carousel(d)->currentPage(), 2);
    manager().CloseDialog(above);
    Frame();

    // On the last page, with the start button shown, Enter presses it.
    auto states = Watch(d);
    Input::PushKey(Key::Enter);
    Frame();
    EXPECT_EQ(TutoCheck(), 1);
    EXPECT_EQ(*states, (std::vector<UIDialog::DialogState>{UIDialog::DialogState::OnClosed}));
}

TEST_F(TutoTest, TheStartButtonClosesItAndRecordsItOnce) {
    EXPECT_EQ(TutoCheck(), 0);
    TutoDialog* d = Open();
    auto states = Watch(d);
    // The start button is hidden until the third page has been reached, so the tap needs this page
    // first.
    GoTo(d, 2);
    Tap(CanvasPoint(*d->btnStart));
    EXPECT_EQ(*states, (std::vector<UIDialog::DialogState>{UIDialog::DialogState::OnClosed}));
    EXPECT_EQ(TutoCheck(), 1);
    // The tap has already reported the close and saved the check; one more step takes the dialog
    // out of the manager's list.
    Step(1);
    EXPECT_TRUE(manager().dialogs.empty());

    // Opened again from the options: the funnel events are not sent twice.
    TutoDialog* again = Open();
    // Closing the second time must leave both the list of events and the saved value as they were.
    again->CloseDialog();
    Step(1);
    EXPECT_EQ(sent, (std::vector<std::string>{"FN_TutoStart", "FN_TutoEnd"}));
    EXPECT_EQ(TutoCheck(), 1);
}

// An overlay that does not answer the back key, as the fever and hurry notices do.
class DeafDialog : public UIDialog {
public:
    void DoBackButton() override {}
};

// Under another dialog the tutorial does not hear the key: a press acts on the top dialog only,
// even one that ignores it, or one press could close two dialogs at once.
TEST_F(TutoTest, TheBackKeyClosesItOnlyOnTop) {
    RegisterDialog<DeafDialog>("DeafDialog", false);
    TutoDialog* d = Open();
    auto states = Watch(d);
    auto* above = manager().CreateDialog<DeafDialog>();
    Frame();
    ASSERT_FALSE(manager().IsTopDialog(d));
    Input::PushBackKey();
    Frame();
    // Being covered may itself report a state, so the check rules out a close and nothing else.
    EXPECT_TRUE(states->empty() || states->back() != UIDialog::DialogState::OnClosed);
    EXPECT_EQ(TutoCheck(), 0);
    EXPECT_EQ(manager().dialogs.size(), 2);

    // With the upper dialog gone and a frame passed, the tutorial is on top again and the next
    // press belongs to it.
    manager().CloseDialog(above);
    Frame();
    Input::PushBackKey();
    Frame();
    EXPECT_EQ(states->back(), UIDialog::DialogState::OnClosed);
    EXPECT_EQ(TutoCheck(), 1);
    EXPECT_EQ(sent.back(), "FN_TutoEnd");
    EXPECT_TRUE(manager().dialogs.empty());
}

// ---- Confirmation -------------------------------------------------------------------------

class ConfirmTest : public NoticeTest {
protected:
    ConfirmDialog* Open(const char* key, bool activateCancel) {
        auto* d = ConfirmDialog::CreateConfirmDialog(key, activateCancel);
        Frame(); // first shown
        return d;
    }
    // Reads the dialog's object, so it may be used only while that object still exists, before the
    // step that removes a closed dialog.
    static bool IsOpen(UIDialog* d) { return !d->gameObject().IsDestroyPending(); }
};

TEST_F(ConfirmTest, AsksWithTheKeysTextAndStandsTheGameStill) {
    for (double language : {0.0, 1.0}) {
        SetLanguage(language);
        ConfirmDialog* d = Open("str.quit", true);
        EXPECT_EQ(d->mainText->text, language > 0 ? "게임을 종료할까요?" : "Quit the game?");
        EXPECT_TRUE(d->noBtn->activeInHierarchy());
        EXPECT_GT(d->YesBtn->localPosition().x, 0) << "yes on the right, no on the left";
        EXPECT_EQ(Time::timeScale(), 0);
        EXPECT_FALSE(Backdrop(*d)->interactable) << "answered with a button or the back key";
        EXPECT_EQ(d->confirmStep.Value(), ConfirmDialog::ConfirmStep::None);
        // An answer does not close the dialog, so the test closes it as an opener would before it
        // asks in the next language.
        d->BtnNo();
        d->CloseDialog();
        Step(1);
    }
}

TEST_F(ConfirmTest, TheButtonsAnswerWithoutClosingAndResumeTheGame) {
    using Answer = ConfirmDialog::ConfirmStep;
    using Action = UIDialog::DialogAction;
    struct Case {
        const char* button;
        Answer step;
        Action action;
    };
    const Case cases[] = {{"YesBtn", Answer::Confirm, Action::Ok},
                          {"noBtn", Answer::Cancel, Action::Cancel}};
    for (const Case& c : cases) {
        ConfirmDialog* d = Open("str.quit", true);
        std::vector<Answer> steps;
        // Subscribing delivers the current value at once, so the list begins with None and the tap
        // adds the answer. AddTo ties the subscription to the dialog, which is closed and stepped
        // away before the vector it writes to goes out of scope.
        d->confirmStep.Subscribe([&steps](Answer s) { steps.push_back(s); }).AddTo(d->gameObject());
        // The game stands still before the tap, so the time scale of 1 further down must come from
        // the answer. It also means that the tap has to work at time scale 0.
        ASSERT_EQ(Time::timeScale(), 0);
        Tap(CanvasPoint(Child(*d, c.button)));
        EXPECT_EQ(steps, (std::vector<Answer>{Answer::None, c.step})) << c.button;
        EXPECT_EQ(d->dialogAction.Value(), c.action) << c.button;
        EXPECT_EQ(Time::timeScale(), 1) << c.button;
        EXPECT_TRUE(IsOpen(d)) << "the opener closes it";
        d->CloseDialog();
        Step(1);
    }
}

TEST_F(ConfirmTest, WithoutCancelOnlyACentredOkButtonShows) {
    ConfirmDialog* d = Open("str.crazy.open", false);
    // Leaving out the cancel button may centre the other one sideways but not move it up or down,
    // so its height is noted for comparison after another layout pass.
    const float y = d->YesBtn->localPosition().y;
    EXPECT_FALSE(d->noBtn->activeSelf());
    Frame(); // and the layout keeps it there
    EXPECT_EQ(d->YesBtn->localPosition().x, 0);
    EXPECT_EQ(d->YesBtn->localPosition().y, y);
    EXPECT_EQ(Child(*d, "YesBtn").GetComponentInChildren<Text>()->text, "OK");
    EXPECT_EQ(d->mainText->text, "Score 50 points in one run to open Crazy mode!");
}

TEST_F(ConfirmTest, TheBackKeyClosesOnlyTheConfirmationWithoutAnAnswer) {
    TestDialog* below = manager().CreateDialog<TestDialog>("TestDialog");
    Frame();
    ConfirmDialog* d = Open("str.quit", true);
    auto states = Watch(d);
    // Both subscriptions below add one as soon as they are made, which gives 2; an answer of
    // either kind would make it 3.
    int answers = 0;
    d->confirmStep.Subscribe([&answers](ConfirmDialog::ConfirmStep) { ++answers; })
        .AddTo(d->gameObject());
    d->dialogAction.Subscribe([&answers](UIDialog::DialogAction) { ++answers; })
        .AddTo(d->gameObject());
    Input::PushBackKey();
    Frame(); // closed and gone
    EXPECT_EQ(*states, (std::vector<UIDialog::DialogState>{UIDialog::DialogState::OnClosed}));
    EXPECT_EQ(answers, 2) << "only the current values on subscribing: no answer";
    // Closing without an answer also has to let the game run on.
    EXPECT_EQ(Time::timeScale(), 1);
    Frame();
    EXPECT_EQ(manager().dialogs.size(), 1);
    EXPECT_EQ(manager().GetTopDialog(), below);
}

TEST_F(ConfirmTest, AMissingTemplateYieldsNoDialog) {
    // A layout that adds nothing takes the place of the real one, so there is no dialog component
    // to find and the caller gets null.
    eng::Templates::Register("DialogPrefab/ConfirmDialog", [](SceneObject&) {});
    LogCapture log(true);
    EXPECT_EQ(ConfirmDialog::CreateConfirmDialog("str.quit", true), nullptr);
}
} // namespace
