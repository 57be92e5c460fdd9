#include "services/AnalyticsManager.h"

#include "engine/prefs/PlayerPrefs.h"
#include "support/EngineFixture.h"
#include "support/TempDir.h"

#include <string>
#include <vector>

using eng::PlayerPrefs;

namespace {
struct Recorder : AnalyticsSdk {
    std::vector<std::string>* sent;
    explicit Recorder(std::vector<std::string>* s) : sent(s) {}
    void LogEvent(std::string_view name) override { sent->emplace_back(name); }
    void LogEvent(std::string_view name,
                  const std::vector<std::pair<std::string, std::string>>& params) override {
        std::string line(name);
        for (const auto& [k, v] : params)
            line += " " + k + "=" + v;
        sent->push_back(line);
    }
};

class AnalyticsTest : public testing_support::EngineTest {
protected:
    testing_support::TempDir dir{"reefdash-analytics"};
    std::vector<std::string> sent;
    AnalyticsTest() {
        PlayerPrefs::Open(dir / "prefs.db");
        AnalyticsManager::instance().SetSdk(std::make_unique<Recorder>(&sent));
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
