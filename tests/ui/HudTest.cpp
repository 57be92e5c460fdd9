/*
 * Drives the HUD through the data of a run: cases set the score, the counts, the gauge or the back
 * key, step some frames, and read back texts, fill, flags, sounds and the dialog stack. The
 * fixture brings its own settings and sound files, and OpenSettled() waits out the charge a run
 * opens with, so that a case starts from a steady gauge. The tutorial, options and quit question
 * are registered but make a dialog only while their name is in OfferedDialogs(), which lets cases
 * cover both a dialog that opens and one that is missing.
 */
#include "RunScreensFixture.h"
#include "engine/audio/AudioDevice.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/device/Device.h"
#include "engine/input/Input.h"
#include "gameplay/ComboObject.h"
#include "gameplay/PopupTemplates.h"
#include "support/AudioTestFiles.h"
#include "ui/ConfirmDialog.h"
#include "ui/DialogTemplates.h"
#include "ui/FeverDialog.h"
#include "ui/HudTemplates.h"
#include "ui/PlayGameDialog.h"
#include "ui/ingameOptionDialog.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

using eng::LogCapture;
using runscreens::OfferedDialogs;
using Type = UserDataManager::UserDataType;

namespace {
// Serves as slack for the fill too: a charge may pass its target by what it climbs in one frame.
constexpr float kFrame = 1.0f / 60.0f;

// The HUD over a real play field and its screens, with the dialogs it opens offered per case
// and sounds of the test's own, so what played can be read back by name.
class HudTest : public runscreens::RunScreensTest {
protected:
    PlayGameDialog* hud = nullptr;

    HudTest() {
        // Without a device nothing is heard, but the sources still report their clip and whether
        // they play, and Sounds() needs no more.
        eng::Audio::SetDevice(nullptr);
        eng::Resources::SetGeneratedRoot(dir / "generated");
        // Each file lasts half a second, so waiting 0.6 s outlives a one-shot.
        for (const char* sound :
             {"effect_1Combo", "effect_2Combo", "effect_3Combo", "effect_4Combo", "effect_5Combo",
              "effect_getfever", "effect_button", "bgm_fever", "bgm_run"})
            audio_testing::WriteWav(dir / "generated/Sound" / (std::string(sound) + ".wav"), 0.5);
        // Of a gauge of 100, a charge of 25 gives the 0.25 step of a family item and 10 gives the
        // 0.10 step of a combo, which are the steps the cases expect.
        for (const auto& [key, value] : std::map<std::string, float>{{"Fever_time", 5},
                                                                     {"Fever_gauge_charge", 25},
                                                                     {"Fever_Family_shark", 10},
                                                                     {"Fever_gauge_max", 100}})
            settings[key] = value;
        LoadSettings();
        RegisterDialogFrameworkTemplates();
        RegisterPopupTemplates();
        RegisterHudTemplates();
        Offerable<UIDialog>("TutoDialog");
        Offerable<ingameOptionDialog>("ingameOptionDialog");
        Offerable<ConfirmDialog>("ConfirmDialog");
        UserDataManager::instance()->Set(Type::TutoCheck, 1, false);
    }
    // The root is shared by the whole process and must not go on pointing into this case's
    // directory.
    ~HudTest() override { eng::Resources::SetGeneratedRoot({}); }

    // A template that makes a dialog only while the case offers it.
    template <class T> static void Offerable(std::string name) {
        // The name is looked up when a dialog is asked for, not at registration, so a case can
        // offer one midway. If it is not offered, the root stays without a dialog component and
        // the caller gets no dialog.
        eng::Templates::Register("DialogPrefab/" + name, [name](eng::SceneObject& root) {
            if (!OfferedDialogs().contains(name)) return;
            root.AddComponent<eng::RectTransform>();
            root.AddComponent<T>();
        });
    }

    void Open() {
        eng::World::RegisterScene("HudTest", [this] {
            Populate();
            // The dialog manager places dialogs on canvases found by these names, so they must
            // exist before the HUD is created.
            for (const char* name : {"Canvas", "TopCanvas", "EffectCanvas"}) {
                auto* canvas = eng::SceneObject::Create(name);
                canvas->AddComponent<eng::Canvas>();
                canvas->AddComponent<eng::RectTransform>();
            }
            registry->effectCanvas = &eng::SceneObject::Find("EffectCanvas")->transform();
        });
        world().LoadSceneNow("HudTest");
        // The run's music plays before the HUD opens, so that a fever has something to pause and
        // to resume.
        SoundManager::instance()->PlayBgm("bgm_run");
        hud = UIDialogManager::instance()->CreateDialog<PlayGameDialog>();
        ASSERT_NE(hud, nullptr);
        Step(1);
    }
    // Opens the HUD and lets the step charged at the start finish.
    void OpenSettled() {
        Open();
        // Longer than the opening charge takes to climb to 0.25.
        StepSeconds(0.5f);
    }

    float Fill() const { return hud->feverBar->fillAmount; }
    void SetFill(float fill) { gauge->SetFill(fill); }

    // Names of the one-shot sounds playing now.
    std::vector<std::string> Sounds() const {
        std::vector<std::string> names;
        for (auto* source : SoundManager::instance()->audioSources())
            if (source->isPlaying() && source->clip) names.push_back(source->clip->name());
        return names;
    }
    static bool Has(const std::vector<std::string>& names, const std::string& name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    }
    // Entries of the pool may be null, and those that have finished are inactive; neither counts.
    int ActivePopups() const {
        int n = 0;
        for (auto& combo : hud->comboObjects())
            n += combo && combo->gameObject().activeSelf();
        return n;
    }
    // Runs the combo handler for `count`, then lets the one-shots of earlier combos end.
    std::vector<std::string> Combo(int count) {
        // The wait comes before the new count, so the names returned belong to this count alone.
        StepSeconds(0.6f);
        run().comboCount.SetValue(count);
        return Sounds();
    }
};
} // namespace

TEST_F(HudTest, ScoreShowsTheRunScoreAsPlainDigits) {
    Open();
    EXPECT_EQ(hud->scorePointText->text, "0");
    SetScore(1234567);
    EXPECT_EQ(hud->scorePointText->text, "1234567") << "no grouping";
    // The score need not be whole: a fraction is shown as it is, not rounded off.
    SetScore(2.5);
    EXPECT_EQ(hud->scorePointText->text, "2.5");
}

TEST_F(HudTest, ARunOpensWithOneFamilyStepCharging) {
    Open();
    EXPECT_EQ(Fill(), 0) << "the gauge is reset after the step was aimed";
    Step(1);
    EXPECT_GT(Fill(), 0) << "the family handler charged on subscription, climbing from 0";
    StepSeconds(0.5f);
    // The charge aims at 25 / 100 = 0.25 and stops in the first frame that reaches it, so the fill
    // ends between 0.25 and about 0.267.
    EXPECT_GE(Fill(), 0.25f);
    EXPECT_LE(Fill(), 0.25f + kFrame + 1e-4f);
}

TEST_F(HudTest, FeverStepsChargeTheGaugeAsTheCountsSay) {
    struct Case {
        const char* what;
        bool family;
        int combo;
        bool fever;
        // How far the fill rises from 0.3; 0 means that the count must not charge the gauge.
        float step;
        bool chargeSound;
    };
    const Case cases[] = {
        {"family item", true, 0, false, 0.25f, false},
        {"combo 5 charges the combo step", false, 5, false, 0.10f, true},
        {"combo 4 is below Fever_charge_start", false, 4, false, 0, false},
        {"family item during fever", true, 0, true, 0, false},
        {"combo 9 during fever", false, 9, true, 0, false},
    };
    OpenSettled();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetFill(0.3f);
        // Just the flag is set and the gauge is not full, so nothing drains: the fill stays at 0.3
        // unless the count charges it.
        run().IsFever = c.fever;
        // Lets the charge sound of the case before end, or it would be taken for this one's.
        StepSeconds(0.6f);
        if (c.family) {
            // Counted up from its present value, so that it is a real change in each family case.
            run().familyItemCount.SetValue(run().familyItemCount.Value() + 1);
        } else {
            run().comboCount.SetValue(c.combo);
        }
        EXPECT_EQ(Has(Sounds(), "effect_getfever"), c.chargeSound);
        StepSeconds(0.5f);
        // For combo 5 the fill must end between 0.40 and about 0.417; for a step of 0 it must stay
        // at 0.3, within the same slack.
        EXPECT_GE(Fill(), 0.3f + c.step - 1e-4f);
        EXPECT_LE(Fill(), 0.3f + c.step + kFrame + 1e-4f);
        run().IsFever = false;
    }
}

TEST_F(HudTest, AFullGaugeRunsOneFeverSpellWithItsFlagsMusicIconAndNotice) {
    OpenSettled();
    LogCapture log;
    SetFill(1);
    // The fever starts in the frame that finds the gauge full, so flags, music, icon and overlay
    // can all be checked after this one step.
    Step(1);
    EXPECT_EQ(log.Count("####> Fever Start!!!!"), 1);
    EXPECT_TRUE(run().IsFever);
    EXPECT_TRUE(run().StartToReduce.Value());
    EXPECT_EQ(hud->feverIcon->sprite->path(), "Ingame/ingame_feverbar_icon");
    auto* sound = SoundManager::instance();
    ASSERT_NE(sound->feverMusic(), nullptr);
    EXPECT_TRUE(sound->feverMusic()->isPlaying());
    // The run's music is paused rather than stopped, which is why it can play on after the fever.
    EXPECT_TRUE(sound->backgroundMusic()->isPaused());
    ASSERT_NE(flow->feverDialog(), nullptr);
    EXPECT_EQ(UIDialogManager::instance()->GetLastDialog(), flow->feverDialog());

    StepSeconds(2.0f);
    // 2 s of 5 are gone, leaving 0.6. A frame is worth about 0.003 here, so the slack covers a few
    // frames of delay.
    EXPECT_NEAR(Fill(), 3.0f / 5.0f, 0.02f) << "drains over Fever_time";
    StepSeconds(1.8f); // 3.8 s into the spell
    EXPECT_FALSE(run().feverPreEnd);
    // Before this step 1.2 s are left, after it 0.8 s, so the flag for the last second must have
    // come on in between.
    StepSeconds(0.4f); // 4.2 s: the last second
    EXPECT_TRUE(run().feverPreEnd);
    EXPECT_TRUE(run().IsFever);

    StepSeconds(0.9f); // 5.1 s
    EXPECT_EQ(log.Count("####> Fever End !!!!"), 1);
    EXPECT_FALSE(run().IsFever);
    EXPECT_FALSE(run().StartToReduce.Value());
    EXPECT_FALSE(run().feverPreEnd);
    EXPECT_EQ(Fill(), 0);
    EXPECT_EQ(hud->feverIcon->sprite->path(), "Ingame/ingame_feverbaroff_icon");
    EXPECT_FALSE(sound->feverMusic()->isPlaying());
    EXPECT_TRUE(sound->backgroundMusic()->isPlaying());
    EXPECT_EQ(flow->feverDialog(), nullptr);
    EXPECT_EQ(UIDialogManager::instance()->GetLastDialog(), hud);
    // An emptied gauge must not start another fever by itself, hence a further second before the
    // count.
    StepSeconds(1);
    EXPECT_EQ(log.Count("####> Fever Start!!!!"), 1) << "one spell per full gauge";
}

TEST_F(HudTest, FeverEndsInTheFirstFrameThatFindsTheTimerSpent) {
    OpenSettled();
    SetFill(1);
    // This frame starts the fever and is not counted, so the loop sees forty frames that spend the
    // timer and the one that finds it spent: 41.
    Step(1);
    int frames = 0;
    // The limit turns a fever that does not end into a failed check instead of a hang.
    while (run().IsFever && frames < 1000) {
        // 1/8 is exact in binary, so forty frames add up to 5 s without the rounding that could
        // move the end by a frame.
        Step(1, 0.125f);
        ++frames;
    }
    // One frame to arm the timer, forty 1/8 s frames to spend it, one to find it spent.
    EXPECT_EQ(frames, 41);
}

TEST_F(HudTest, AZeroFeverTimeOrGaugeMaxIsLoggedAndNeverDividesByZero) {
    // Settings and log capture come before the opening, because both complaints are logged while
    // the run opens.
    SetSetting("Fever_time", 0);
    SetSetting("Fever_gauge_max", 0);
    LogCapture log;
    OpenSettled();
    EXPECT_EQ(Fill(), 0) << "no charge without a gauge size";
    EXPECT_EQ(log.Count("####> Fever_gauge_max must be above 0; no charge"), 1);
    EXPECT_EQ(log.Count("####> Fever_time must be above 0; fevers end at once"), 1);
    SetFill(1);
    // A few frames, so that the fever can both start and end; the log shows that it did run its
    // end.
    Step(3);
    EXPECT_FALSE(run().IsFever) << "a spell of no length ends at once";
    EXPECT_EQ(Fill(), 0);
    EXPECT_EQ(log.Count("####> Fever End !!!!"), 1);
}

TEST_F(HudTest, CombosPlayTheirSoundsAndHideTheTitleOnAReset) {
    OpenSettled();
    EXPECT_TRUE(Has(Combo(3), "effect_3Combo"));
    EXPECT_TRUE(hud->comboText->gameObject().activeSelf());
    // Sounds go up to five, and a higher combo plays the fifth.
    auto seven = Combo(7);
    EXPECT_TRUE(Has(seven, "effect_5Combo"));
    EXPECT_FALSE(Has(seven, "effect_7Combo"));
    EXPECT_TRUE(Combo(0).empty()) << "a reset plays nothing";
    EXPECT_FALSE(hud->comboText->gameObject().activeSelf());
}

TEST_F(HudTest, AnEleventhPopupWaitsWhileTenShowButTheTitleAndSoundStillCome) {
    OpenSettled();
    // No frame is stepped between the counts, so all ten pop-ups are still showing when they are
    // counted.
    for (int count = 1; count <= 10; ++count)
        run().comboCount.SetValue(count);
    EXPECT_EQ(ActivePopups(), 10);
    // Hidden by hand, so that the check below proves the eleventh count shows the title again even
    // without a pop-up of its own.
    hud->comboText->gameObject().SetActive(false);
    StepSeconds(0.1f);
    run().comboCount.SetValue(11);
    EXPECT_EQ(ActivePopups(), 10);
    EXPECT_TRUE(hud->comboText->gameObject().activeSelf());
    EXPECT_TRUE(Has(Sounds(), "effect_5Combo"));
    // Longer than a pop-up stays, so the whole pool is free again.
    StepSeconds(1.5f);
    EXPECT_EQ(ActivePopups(), 0) << "the pop-ups hide themselves";
}

TEST_F(HudTest, StackedTitleFadesRunFaster) {
    OpenSettled();
    run().comboCount.SetValue(1);
    StepSeconds(1);
    const float single = hud->comboText->color.a;
    // One fade takes a tenth of the alpha in a second.
    EXPECT_NEAR(single, 0.9f, 0.01f);
    run().comboCount.SetValue(2);
    run().comboCount.SetValue(3);
    run().comboCount.SetValue(4);
    StepSeconds(1);
    // A new count puts the alpha back to 1 and leaves the running fades in place, so four of them
    // take 0.4 in a second and leave 0.6. Without the reset it would be 0.5.
    EXPECT_NEAR(hud->comboText->color.a, 1 - 4 * 0.1f, 0.02f) << "four fades, the first included";
}

TEST_F(HudTest, OnAFirstRunThePlayerWaitsForTheTutorial) {
    // Undoes the fixture's 1 and has to come before Open(), as the HUD decides on the tutorial
    // while it opens.
    UserDataManager::instance()->Set(Type::TutoCheck, 0, false);
    OfferedDialogs().insert("TutoDialog");
    Open();
    EXPECT_FALSE(player->gameObject().activeSelf());
    UIDialog* tuto = UIDialogManager::instance()->GetLastDialog();
    ASSERT_NE(tuto, hud);
    // Time alone must not release the player; closing the tutorial does.
    StepSeconds(1);
    EXPECT_FALSE(player->gameObject().activeSelf());
    tuto->CloseDialog();
    // Checked without a step: the player is back as soon as the tutorial closes.
    EXPECT_TRUE(player->gameObject().activeSelf());
}

TEST_F(HudTest, WithoutATutorialDialogTheRunStartsAsIfItWasClosed) {
    UserDataManager::instance()->Set(Type::TutoCheck, 0, false);
    LogCapture log;
    Open();
    // The player would otherwise wait for a closing that cannot come.
    EXPECT_TRUE(player->gameObject().activeSelf());
    EXPECT_EQ(log.Count("dialog prefab none : DialogPrefab/TutoDialog"), 0)
        << "the template exists but makes no dialog";
    EXPECT_EQ(log.Count("####> no tutorial dialog; the run starts as if it was closed"), 1);
}

TEST_F(HudTest, TheBackKeyAsksBeforeQuittingOnlyWhenTheHudIsLast) {
    OfferedDialogs().insert("ConfirmDialog");
    OpenSettled();
    auto* manager = UIDialogManager::instance();
    eng::Input::PushBackKey();
    Step(1);
    auto* confirm = dynamic_cast<ConfirmDialog*>(manager->GetLastDialog());
    ASSERT_NE(confirm, nullptr);
    confirm->BtnNo();
    Step(1);
    EXPECT_EQ(manager->GetLastDialog(), hud) << "no closes the question";
    EXPECT_FALSE(eng::Device::QuitRequested());

    // Asked a second time, to show that an earlier no does not keep the question from coming back.
    eng::Input::PushBackKey();
    Step(1);
    confirm = dynamic_cast<ConfirmDialog*>(manager->GetLastDialog());
    ASSERT_NE(confirm, nullptr);
    confirm->BtnYes();
    EXPECT_TRUE(eng::Device::QuitRequested());
    // The request outlives the case, so it is cleared for the tests that follow.
    eng::Device::ClearQuitRequest();
}

// A question that cannot be shown counts as no: the app must not quit unasked.
TEST_F(HudTest, WithoutAQuitConfirmationTheBackKeyLeavesTheRunGoing) {
    OpenSettled();
    LogCapture log;
    eng::Input::PushBackKey();
    Step(1);
    EXPECT_EQ(UIDialogManager::instance()->GetLastDialog(), hud);
    EXPECT_FALSE(eng::Device::QuitRequested());
    EXPECT_EQ(log.Count("####> no quit confirmation; the run goes on"), 1);
}

TEST_F(HudTest, TheBackKeyPassesTheHudByWhileAnotherDialogLiesAboveIt) {
    OfferedDialogs().insert("ConfirmDialog");
    OfferedDialogs().insert("ingameOptionDialog");
    OpenSettled();
    auto* manager = UIDialogManager::instance();
    struct Above {
        const char* what;
        std::string path;
        // Whether the dialog answers the key itself. The two overlays ignore it, and even then the
        // HUD below must not ask to quit.
        bool closesOnBackKey;
    };
    const Above cases[] = {{"in-game options", "DialogPrefab/ingameOptionDialog", true},
                           {"fever overlay", "DialogPrefab/FeverDialog", false},
                           {"hurry warning", "DialogPrefab/HurryDialog", false}};
    for (const Above& c : cases) {
        SCOPED_TRACE(c.what);
        UIDialog* above = manager->CreateDialog<UIDialog>(c.path);
        ASSERT_NE(above, nullptr);
        Step(1);
        eng::Input::PushBackKey();
        Step(1);
        EXPECT_EQ(dynamic_cast<ConfirmDialog*>(manager->GetLastDialog()), nullptr);
        EXPECT_EQ(manager->GetLastDialog() == hud, c.closesOnBackKey);
        // The options are gone by now, and their pointer must not be used; an overlay is still
        // open and has to be closed before the next case.
        if (manager->GetLastDialog() != hud) manager->CloseDialog(above);
        Step(1);
    }
}

TEST_F(HudTest, TheOptionsButtonResumesTheGameWhenTheOptionsClose) {
    OpenSettled();
    // Stopped by the case itself, so that a scale of 1 afterwards can come only from the HUD.
    eng::Time::SetTimeScale(0);
    hud->BtnOption();
    EXPECT_EQ(eng::Time::timeScale(), 1) << "options missing: as if opened and closed";

    OfferedDialogs().insert("ingameOptionDialog");
    hud->BtnOption();
    auto* options = UIDialogManager::instance()->GetLastDialog();
    ASSERT_NE(options, hud);
    eng::Time::SetTimeScale(0); // what the options do when shown
    Step(1);
    options->CloseDialog();
    EXPECT_EQ(eng::Time::timeScale(), 1);
}

TEST_F(HudTest, TapsReachThePlayFieldThroughTheHudExceptOnItsButton) {
    Open();
    for (const auto& child : hud->gameObject().children())
        EXPECT_NE(child->name(), "bg_backBtn(Clone)");
    for (auto* image : hud->gameObject().GetComponentsInChildren<eng::Image>(true)) {
        // An image takes taps just when a button sits on the same object; any other would keep
        // taps from the play field.
        const bool button = image->gameObject().GetComponent<eng::Button>() != nullptr;
        EXPECT_EQ(image->raycastTarget, button) << image->gameObject().name();
    }
}
