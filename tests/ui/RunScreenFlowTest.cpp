/*
 * Checks how the run's signals turn into open dialogs, without playing a run. A test builds the
 * scene, fires the player's or the gauge's signals directly, and reads which dialogs are open.
 * HurryDialog and ReviveDialog come from the fixture's offer list, while the result and fever
 * dialogs get small templates here. Those templates must be registered before a signal asks for
 * the dialog.
 */
#include "RunScreensFixture.h"
#include "engine/core/Time.h"
#include "engine/ui/Text.h"
#include "ui/FeverDialog.h"
#include "ui/ResultDialog.h"

#include <functional>
#include <string>
#include <vector>

using runscreens::OfferedDialogs;

namespace {
// The screen flow alone: the run's announcements made by hand, every dialog it can open on
// offer, and what is open read back by name.
class RunScreenFlowTest : public runscreens::RunScreensTest {
protected:
    RunScreenFlowTest() {
        OfferedDialogs() = {"HurryDialog", "ReviveDialog"};
        // Besides the dialog itself this template holds only the score text, which is the one part
        // the tests read.
        eng::Templates::Register("DialogPrefab/ResultDialog", [](eng::SceneObject& root) {
            auto* result = root.AddComponent<ResultDialog>();
            result->IsHaveCustomBackButton = true;
            result->currentScore = eng::SceneObject::Create("currentScore", &root.transform())
                                       ->AddComponent<eng::Text>();
        });
        eng::Templates::Register("DialogPrefab/FeverDialog", [](eng::SceneObject& root) {
            root.AddComponent<FeverDialog>()->IsHaveCustomBackButton = true;
        });
    }
    ~RunScreenFlowTest() override { eng::Time::SetTimeScale(1); } // the offer and result stop it
};
} // namespace

TEST_F(RunScreenFlowTest, EachAnnouncementOpensOrClosesItsDialog) {
    using Announce = std::function<void()>; // reads the pieces of the scene built for the case
    const Announce hurryOn = [this] { player->hurryWarning.SetValue(true); };
    const Announce hurryOff = [this] { player->hurryWarning.SetValue(false); };
    const Announce feverOn = [this] { gauge->feverStarted.Invoke(); };
    const Announce feverOff = [this] { gauge->feverEnded.Invoke(); };
    const Announce offer = [this] { player->reviveOffer.Invoke(); };
    const Announce result = [this] { player->resultDue.Invoke(42); };
    // The signals are fired in order with a frame after each, and open lists the names expected at
    // the end in opening order. With both overlays that is HurryDialog, then FeverDialog.
    struct Case {
        const char* what;
        std::vector<Announce> announcements;
        std::vector<std::string> open;
    };
    const Case cases[] = {
        {"hurry on", {hurryOn}, {"HurryDialog"}},
        {"hurry off", {hurryOn, hurryOff}, {}},
        {"hurry again", {hurryOn, hurryOff, hurryOn}, {"HurryDialog"}},
        {"fever started", {feverOn}, {"FeverDialog"}},
        {"fever ended", {feverOn, feverOff}, {}},
        {"both overlays", {hurryOn, feverOn}, {"HurryDialog", "FeverDialog"}},
        {"revive offered", {offer}, {"ReviveDialog"}},
        {"result due", {result}, {"ResultDialog"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a new scene, so no dialog or warning state from the case before can
        // affect it.
        Build();
        for (const Announce& announce : c.announcements) {
            announce();
            // A frame after each signal lets a dialog that was told to close really go before the
            // names are read.
            Step(1);
        }
        EXPECT_EQ(Open(), c.open);
        // The revive offer and the result leave time stopped, so it is started again for the next
        // case.
        eng::Time::SetTimeScale(1);
    }
}

TEST_F(RunScreenFlowTest, TheOverlayReadsTheRunsGaugeAndTheResultShowsTheRunsScore) {
    Build();
    gauge->feverStarted.Invoke();
    // No step comes between the signal and this check, so the flow must open the overlay within
    // the signal itself.
    ASSERT_NE(flow->feverDialog(), nullptr);
    // The overlay has to hold this run's own gauge object, not merely one with equal values.
    EXPECT_EQ(flow->feverDialog()->gauge.get(), gauge);
    player->resultDue.Invoke(42);
    auto* result = UIDialogManager::instance()->Find<ResultDialog>();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->currentScore->text, "42");
}
