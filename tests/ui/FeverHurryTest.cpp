/*
 * Runs the fever and hurry overlays by themselves, frame by frame, with a settings table that
 * holds nothing but Fever_time. One case records what a freshly created overlay shows and demands
 * the same frames from one that is prepared once, reopened and put away; another follows the
 * dialog stack through those calls. The others measure the fever background's flash and the hurry
 * clock's swing, and check that the back key and taps pass both overlays by. The cases hand the
 * fever overlay its gauge themselves, after that gauge's fever has begun.
 */
#include "DialogFixture.h"
#include "data/Setting.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/input/Input.h"
#include "engine/ui/Image.h"
#include "gameplay/FeverGauge.h"
#include "ui/FeverDialog.h"
#include "ui/HudTemplates.h"
#include "ui/HurryDialog.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <ostream>
#include <vector>

namespace {
// The two overlays as the run's screens open them, with "Fever_time" 5.
class FeverHurryTest : public DialogTest {
protected:
    FeverHurryTest() {
        Dovr::SettingData::ClearForTests();
        Dovr::SettingData table;
        table.settings = {{"Fever_time", 5}};
        table.Init();
        RegisterHudTemplates();
    }
    // The fever overlay over a gauge whose fever has just begun.
    FeverDialog* OpenFever() {
        // The gauge goes first: FullGauge() steps one frame, so the fever is a frame old when the
        // overlay is made.
        FeverGauge* gauge = FullGauge();
        auto* fever = manager().CreateDialog<FeverDialog>();
        if (fever) fever->gauge = gauge;
        return fever;
    }
    FeverGauge* FullGauge() {
        auto* gauge = eng::SceneObject::Create("FeverGauge")->AddComponent<FeverGauge>();
        gauge->Begin();
        // Filling alone does not start the fever; the gauge has to find itself full in the frame
        // stepped next.
        gauge->SetFill(1);
        Step(1);
        return gauge;
    }
};

// What an overlay shows, frame by frame, for a few seconds from its opening.
struct Look {
    // A value the overlay at hand does not have stays 0 in all frames and so compares equal; -1
    // marks a background or clock that is missing.
    float blurSpeed = 0, alpha = 0, clock = 0;
    bool sparks = false;
    // Floats are compared exactly: the same steps from the same start must give the same values,
    // so no tolerance is needed.
    bool operator==(const Look&) const = default;
    // Lets a failed comparison print the frames as text.
    friend std::ostream& operator<<(std::ostream& out, const Look& l) {
        return out << "{speed " << l.blurSpeed << ", alpha " << l.alpha << ", clock " << l.clock
                   << (l.sparks ? ", sparks}" : "}");
    }
};
// Steps before it looks, so the first entry is the frame after the opening. 280 frames at 60 a
// second are about 4.7 s.
std::vector<Look> LooksOf(const std::function<void()>& step, UIDialog& overlay) {
    std::vector<Look> frames;
    for (int i = 0; i < 280; ++i) { // into the fever's fastest flashing
        step();
        Look look;
        if (auto* fever = dynamic_cast<FeverDialog*>(&overlay)) {
            look.blurSpeed = fever->blurSpeed();
            look.alpha = fever->bg ? fever->bg->color.a : -1;
        }
        if (auto* hurry = dynamic_cast<HurryDialog*>(&overlay))
            look.clock = hurry->clock ? hurry->clock->localRotation() : -1;
        for (auto* sparks : overlay.gameObject().GetComponentsInChildren<eng::ParticleSystem>())
            look.sparks = look.sparks || !sparks->particles().empty();
        frames.push_back(look);
    }
    return frames;
}
} // namespace

// Both overlays are made once and opened again at each fever and each warning: an opening
// must not carry what the last one left (a fast flash, a faded background, a clock mid-swing,
// the sparks of the last fever).
TEST_F(FeverHurryTest, AKeptOverlayOpenedAgainLooksAndBehavesAsAFreshOne) {
    for (const char* name : {"FeverDialog", "HurryDialog"}) {
        SCOPED_TRACE(name);
        const bool fever = std::string_view(name) == "FeverDialog";
        // The hurry has no gauge; null also skips the refill before each opening below.
        FeverGauge* gauge = fever ? FullGauge() : nullptr;
        const auto step = [this] { Step(1); };

        UIDialog* fresh = manager().CreateDialog<UIDialog>(name);
        ASSERT_NE(fresh, nullptr);
        if (auto* f = dynamic_cast<FeverDialog*>(fresh)) f->gauge = gauge;
        // The reference is recorded and its overlay closed before the kept one is made, so the two
        // are not on screen together.
        const std::vector<Look> first = LooksOf(step, *fresh);
        manager().CloseDialog(fresh);

        UIDialog* kept = manager().PrepareDialog(std::string("DialogPrefab/") + name);
        ASSERT_NE(kept, nullptr);
        if (auto* f = dynamic_cast<FeverDialog*>(kept)) f->gauge = gauge;
        for (int opening = 1; opening <= 2; ++opening) {
            SCOPED_TRACE(opening);
            if (gauge) {
                // The gauge is 1 + 280 frames, about 4.7 s, into a 5 s fever. One more second ends
                // it, and the refill starts a new one that is again a frame old at the opening, as
                // it was for the fresh overlay.
                StepSeconds(1); // the last fever runs out
                gauge->SetFill(1);
                Step(1);
            }
            manager().ReopenDialog(*kept);
            // The second opening is the telling one: the overlay was put away during its fastest
            // flashing, and anything left of that would differ in the first frames.
            EXPECT_EQ(LooksOf(step, *kept), first);
            manager().PutAwayDialog(kept);
            EXPECT_FALSE(kept->gameObject().activeSelf());
        }
        manager().CloseDialog(kept);
        Step(1);
    }
}

// Taken off and put back as CloseDialog and CreateDialog would, the dialog beneath included;
// put away it stays in the scene, hidden, for the next opening.
TEST_F(FeverHurryTest, AKeptOverlayLeavesTheStackAsClosingItWouldAndComesBackOnTop) {
    TestDialog* below = Open();
    Step(1);
    UIDialog* kept = manager().PrepareDialog("DialogPrefab/HurryDialog");
    ASSERT_NE(kept, nullptr);
    EXPECT_FALSE(kept->gameObject().activeSelf()) << "made hidden";
    EXPECT_EQ(manager().GetTopDialog(), below) << "made off the stack";
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        manager().ReopenDialog(*kept);
        EXPECT_EQ(manager().GetTopDialog(), kept);
        EXPECT_EQ(ParentOf(kept), Canvas("TopCanvas"));
        // The top canvas holds the top dialog; the one it covers moves to the plain canvas and is
        // told that it lies under another.
        EXPECT_EQ(ParentOf(below), Canvas("Canvas"));
        EXPECT_EQ(below->_DialogState.Value(), UIDialog::DialogState::OnUnder);
        manager().ReopenDialog(*kept); // opened while open: once on the stack still
        EXPECT_EQ(std::ranges::count(manager().dialogs, eng::Ref<UIDialog>(kept)), 1);
        Step(1);
        manager().PutAwayDialog(kept);
        Step(1);
        EXPECT_EQ(manager().GetTopDialog(), below);
        EXPECT_EQ(ParentOf(below), Canvas("TopCanvas"));
        EXPECT_EQ(below->_DialogState.Value(), UIDialog::DialogState::OnTop);
        // The object lives on, yet its state reads OnClosed, so whoever watches the state sees the
        // same as after a real close.
        EXPECT_TRUE(kept->IsAlive());
        EXPECT_EQ(kept->_DialogState.Value(), UIDialog::DialogState::OnClosed);
    }
}

// The speed changes near 3.5 s and 4.5 s after the opening. The marks lie 0.1 s to either side,
// which leaves room for the frame by which the fever is older than the overlay.
TEST_F(FeverHurryTest, TheFeverBackgroundFlashesFasterAsTheSpellRunsOut) {
    auto* fever = OpenFever();
    ASSERT_NE(fever, nullptr);
    const float resting = fever->blurSpeed();
    ASSERT_GT(resting, 0) << "the template sets a slow flash";
    struct Mark {
        float at; // seconds since the overlay opened
        float speed;
    };
    float elapsed = 0;
    for (const Mark& mark : {Mark{3.4f, resting}, Mark{3.6f, 2}, Mark{4.4f, 2}, Mark{4.6f, 4}}) {
        SCOPED_TRACE(mark.at);
        // Marks count from the opening while StepSeconds() counts from now, so going from 3.4 to
        // 3.6 steps just 0.2 s.
        StepSeconds(mark.at - elapsed);
        elapsed = mark.at;
        EXPECT_FLOAT_EQ(fever->blurSpeed(), mark.speed);
        EXPECT_GT(fever->bg->color.a, 0);
        EXPECT_LE(fever->bg->color.a, 1);
    }
}

TEST_F(FeverHurryTest, TheFeverBackgroundSnapsBackToOpaqueWhenItFadesOut) {
    auto* fever = OpenFever();
    StepSeconds(4.6f);
    float lowest = 1;
    bool snapped = false;
    // At four flashes a second a fade lasts 15 frames, so 20 frames hold at least one snap. They
    // end at about 4.93 s, still inside the 5 s fever.
    for (int i = 0; i < 20; ++i) { // four flashes a second now
        const float before = fever->bg->color.a;
        Step(1);
        lowest = std::min(lowest, fever->bg->color.a);
        // Within a fade the alpha falls, so a rise from one frame to the next is the snap.
        snapped = snapped || fever->bg->color.a > before;
    }
    EXPECT_TRUE(snapped);
    EXPECT_LT(lowest, 0.2f);
    EXPECT_EQ(fever->bg->color.r, 1);
}

// Six frames make a tenth of a second, which would give 10 turns in 60 frames. A turn that comes
// one frame late takes seven, which gives 8, hence the range below.
TEST_F(FeverHurryTest, TheHurryClockSwingsTurningEveryTenthOfASecond) {
    auto* hurry = manager().CreateDialog<HurryDialog>();
    ASSERT_NE(hurry, nullptr);
    ASSERT_TRUE(hurry->clock);
    int turns = 0;
    int dir = hurry->rotationDir();
    float widest = 0;
    for (int i = 0; i < 60; ++i) {
        Step(1);
        turns += hurry->rotationDir() != dir;
        dir = hurry->rotationDir();
        widest = std::max(widest, std::abs(hurry->clock->localRotation()));
    }
    EXPECT_GE(turns, 8);
    EXPECT_LE(turns, 10);
    // 400 a second for 0.1 s plus two frames of slack is 53.3, and 1 more for rounding. A clock
    // that kept one direction would pass that well within the second.
    EXPECT_LE(widest, 400 * (0.1f + 2.0f / 60.0f) + 1) << "it swings, it does not spin";
}

TEST_F(FeverHurryTest, NeitherOverlayAnswersTheBackKeyNorTakesTaps) {
    for (const char* name : {"FeverDialog", "HurryDialog"}) {
        SCOPED_TRACE(name);
        UIDialog* overlay = manager().CreateDialog<UIDialog>(name);
        ASSERT_NE(overlay, nullptr);
        Step(1);
        eng::Input::PushBackKey();
        Step(1);
        EXPECT_EQ(manager().GetLastDialog(), overlay);
        EXPECT_EQ(FirstChild(overlay)->name() == "bg_backBtn(Clone)", false);
        // Hidden images are included, since one that is shown later would swallow taps just the
        // same.
        for (auto* image : overlay->gameObject().GetComponentsInChildren<eng::Image>(true))
            EXPECT_FALSE(image->raycastTarget) << image->gameObject().name();
        manager().CloseDialog(overlay);
        Step(1);
    }
}
