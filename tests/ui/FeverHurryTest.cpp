#include "DialogFixture.h"
#include "data/Setting.h"
#include "engine/input/Input.h"
#include "engine/ui/Image.h"
#include "gameplay/FeverGauge.h"
#include "ui/FeverDialog.h"
#include "ui/HudTemplates.h"
#include "ui/HurryDialog.h"

#include <algorithm>
#include <cmath>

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
        auto* gauge = eng::SceneObject::Create("FeverGauge")->AddComponent<FeverGauge>();
        gauge->Begin();
        gauge->SetFill(1);
        Step(1);
        auto* fever = manager().CreateDialog<FeverDialog>();
        if (fever) fever->gauge = gauge;
        return fever;
    }
};
} // namespace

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
    for (int i = 0; i < 20; ++i) { // four flashes a second now
        const float before = fever->bg->color.a;
        Step(1);
        lowest = std::min(lowest, fever->bg->color.a);
        snapped = snapped || fever->bg->color.a > before;
    }
    EXPECT_TRUE(snapped);
    EXPECT_LT(lowest, 0.2f);
    EXPECT_EQ(fever->bg->color.r, 1);
}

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
        for (auto* image : overlay->gameObject().GetComponentsInChildren<eng::Image>(true))
            EXPECT_FALSE(image->raycastTarget) << image->gameObject().name();
        manager().CloseDialog(overlay);
        Step(1);
    }
}
