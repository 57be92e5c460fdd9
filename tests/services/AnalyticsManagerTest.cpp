#include "services/AnalyticsManager.h"

#include "engine/prefs/PlayerPrefs.h"
#include "support/EngineFixture.h"
#include "support/RecordingAnalytics.h"
#include "support/TempDir.h"

#include <string>
#include <vector>

using eng::PlayerPrefs;

namespace {
class AnalyticsTest : public testing_support::EngineTest {
protected:
    testing_support::TempDir dir{"reefdash-analytics"};
    std::vector<std::string> sent;
    AnalyticsTest() {
        PlayerPrefs::Open(dir / "prefs.db");
        AnalyticsManager::instance().SetSdk(
            std::make_unique<testing_support::RecordingAnalytics>(sent));
    }
    ~AnalyticsTest() override {
        AnalyticsManager::instance().SetSdk(nullptr);
        PlayerPrefs::Close();
    }
};
} // namespace

TEST_F(AnalyticsTest, FunnelEventsGoOncePerInstallationAcrossRestarts) {
    auto& a = AnalyticsManager::instance();
    a.ProceedFunnelEvent(AnalyticsManager::FUNNEL_EVT::FN_RunApp);
    a.ProceedFunnelEvent(AnalyticsManager::FUNNEL_EVT::FN_RunApp);
    PlayerPrefs::Close(); // a restart
    PlayerPrefs::Open(dir / "prefs.db");
    a.ProceedFunnelEvent(AnalyticsManager::FUNNEL_EVT::FN_RunApp);
    EXPECT_EQ(sent, (std::vector<std::string>{"FN_RunApp"})) << "the name keeps its case";
    EXPECT_EQ(PlayerPrefs::GetInt("fn_runapp", 0), 1) << "the flag key is lower case";
}

TEST_F(AnalyticsTest, ScoreMilestonesUseLowerCaseFlagsAndScoreEventsCarryTheirParameters) {
    auto& a = AnalyticsManager::instance();
    a.ProceedFunnelEvent("REACH_5");
    a.ProceedFunnelEvent("REACH_5");
    a.ProceedFunnelEvent("REACH_CRAZY_12", false);
    EXPECT_TRUE(a.IsSetFunnelEvent("REACH_CRAZY_12"));
    EXPECT_TRUE(PlayerPrefs::HasKey("reach_crazy_12"));
    a.PushEvent(AnalyticsManager::COMMON_EVT::Score, {{"Score", "42"}, {"UserId", "p1"}});
    EXPECT_EQ(sent,
              (std::vector<std::string>{"REACH_5", "REACH_CRAZY_12", "Score Score=42 UserId=p1"}));
}
