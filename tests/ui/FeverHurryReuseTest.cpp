#include "RunScreensFixture.h"
#include "ui/FeverDialog.h"
#include "ui/HudTemplates.h"
#include "ui/HurryDialog.h"

#include <vector>

using runscreens::OfferedDialogs;

namespace {
// The run's screens with the game's own overlays.
class FeverHurryReuseTest : public runscreens::RunScreensTest {
protected:
    FeverHurryReuseTest() {
        OfferedDialogs() = {"HurryDialog"};
        RegisterHudTemplates(); // the real overlays, over the fixture's stand-in for the hurry
    }
    template <class T> static std::vector<T*> InScene() {
        return eng::SceneObject::FindObjectsOfType<T>(true);
    }
};
} // namespace

// A frame that starts a fever or a warning builds no screen: both overlays are made, hidden,
// with the run's screens, and every fever and every warning opens that same one again.
TEST_F(FeverHurryReuseTest, EachFeverAndEachWarningOpensTheOverlayMadeWithTheRunsScreens) {
    Build();
    const auto fevers = InScene<FeverDialog>();
    const auto hurries = InScene<HurryDialog>();
    ASSERT_EQ(fevers.size(), 1u) << "made with the run's screens";
    ASSERT_EQ(hurries.size(), 1u);
    EXPECT_FALSE(fevers[0]->gameObject().activeSelf()) << "hidden until the first fever";
    EXPECT_FALSE(hurries[0]->gameObject().activeSelf());
    EXPECT_EQ(fevers[0]->gauge.get(), gauge);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        player->hurryWarning.SetValue(true);
        gauge->feverStarted.Invoke();
        Step(1);
        EXPECT_EQ(Open(), (std::vector<std::string>{"HurryDialog", "FeverDialog"}));
        EXPECT_EQ(flow->feverDialog(), fevers[0]);
        EXPECT_TRUE(fevers[0]->gameObject().activeInHierarchy());
        EXPECT_TRUE(hurries[0]->gameObject().activeInHierarchy());
        gauge->feverEnded.Invoke();
        player->hurryWarning.SetValue(false);
        Step(1);
        EXPECT_TRUE(Open().empty());
        EXPECT_EQ(flow->feverDialog(), nullptr);
        EXPECT_EQ(InScene<FeverDialog>(), fevers);
        EXPECT_EQ(InScene<HurryDialog>(), hurries);
    }
}
