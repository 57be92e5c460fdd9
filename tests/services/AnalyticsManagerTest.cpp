/*
 * Checks which analytics events reach the SDK behind AnalyticsManager, and with what name and
 * parameters. Most tests replace the SDK with a recorder that turns each event into one line of
 * text in `sent`; the last one puts the default SDK back and reads the file it writes. Funnel
 * events pass a stored flag first, so the preferences file takes part in the result and is opened
 * afresh for each test. The manager is a singleton, so the fixture has to undo what it installs.
 */
#include "services/AnalyticsManager.h"

#include "engine/core/Log.h"
#include "engine/device/Device.h"
#include "engine/prefs/PlayerPrefs.h"
#include "services/AnalyticsSdkLayer.h"
#include "services/CloudSave.h"
#include "support/EngineFixture.h"
#include "support/RecordingAnalytics.h"
#include "support/TempDir.h"

#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <vector>

using eng::PlayerPrefs;

namespace {
class AnalyticsTest : public testing_support::EngineTest {
protected:
    // Declared first and so removed last, after the destructor body has closed the preferences
    // file inside it.
    testing_support::TempDir dir{"reefdash-analytics"};
    std::vector<std::string> sent;
    AnalyticsTest() {
        PlayerPrefs::Open(dir / "prefs.db");
        AnalyticsManager::instance().SetSdk(
            std::make_unique<testing_support::RecordingAnalytics>(sent));
    }
    static AnalyticsManager& a() { return AnalyticsManager::instance(); }
    ~AnalyticsTest() override {
        // The recorder fills `sent`, so it leaves the singleton before that vector is destroyed.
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
    // The same file is opened again, so the third call can be stopped only by a flag that was
    // stored, not by one held in memory.
    PlayerPrefs::Open(dir / "prefs.db");
    a.ProceedFunnelEvent(AnalyticsManager::FUNNEL_EVT::FN_RunApp);
    EXPECT_EQ(sent, (std::vector<std::string>{"FN_RunApp"})) << "the name keeps its case";
    EXPECT_EQ(PlayerPrefs::GetInt("fn_runapp", 0), 1) << "the flag key is lower case";
}

TEST_F(AnalyticsTest, ScoreMilestonesUseLowerCaseFlagsAndScoreEventsCarryTheirParameters) {
    auto& a = AnalyticsManager::instance();
    a.ProceedFunnelEvent("REACH_5");
    a.ProceedFunnelEvent("REACH_5");
    // Passing false still sends the event and sets its flag, as the checks below show.
    a.ProceedFunnelEvent("REACH_CRAZY_12", false);
    EXPECT_TRUE(a.IsSetFunnelEvent("REACH_CRAZY_12"));
    EXPECT_TRUE(PlayerPrefs::HasKey("reach_crazy_12"));
    a.PushEvent(AnalyticsManager::COMMON_EVT::Score, {{"Score", "42"}, {"UserId", "p1"}});
    EXPECT_EQ(sent,
              (std::vector<std::string>{"REACH_5", "REACH_CRAZY_12", "Score Score=42 UserId=p1"}));
}

TEST_F(AnalyticsTest, PushScoreNamesThePlayerNeverTheDevice) {
    // The override gives the device a known identifier; if it got into the event, the exact
    // comparison below would fail.
    eng::Device::SetUniqueIdentifierOverride("device-secret");
    CloudSave::instance()->PlayerId = "player-42";
    AnalyticsManager::instance().PushScore(120);
    eng::Device::SetUniqueIdentifierOverride(std::nullopt);
    EXPECT_EQ(sent, (std::vector<std::string>{"Score UserId=player-42 Score=120"}));
}

TEST_F(AnalyticsTest, TheDefaultSdkLogsADebugLineAndWritesThroughOurLayer) {
    AnalyticsSdkLayer::Shutdown();
    eng::Device::SetDataDirectory(dir.path());
    a().SetSdk(nullptr);
    eng::LogCapture log;
    // Logged while there is no file yet, so the event has to wait in the layer and still come out
    // in the file.
    a().ProceedFunnelEvent(AnalyticsManager::FUNNEL_EVT::FN_RunApp); // before readiness
    std::promise<void> ready;
    AnalyticsSdkLayer::CheckAndFixDependenciesAsync(
        [&](AnalyticsSdkLayer::DependencyStatus) { ready.set_value(); });
    // The callback uses `ready` by reference, so the test must not go on to its end before the
    // answer has come.
    ready.get_future().wait();
    a().PushEvent(AnalyticsManager::COMMON_EVT::Score, {{"Score", "7"}});
    // Puts the queued events into the file, which is read back below once the layer is shut down.
    EXPECT_TRUE(AnalyticsSdkLayer::Flush());
    AnalyticsSdkLayer::Shutdown();
    eng::Device::SetDataDirectory(std::nullopt);

    EXPECT_EQ(log.Count("####> Analytics: FN_RunApp", eng::Log::Level::Debug), 1);
    EXPECT_EQ(log.Count("####> Analytics: Score Score=7", eng::Log::Level::Debug), 1);
    std::ifstream in(dir / "analytics.jsonl");
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    EXPECT_NE(text.find(R"("name":"FN_RunApp")"), std::string::npos);
    EXPECT_NE(text.find(R"("name":"Score","params":{"Score":"7"})"), std::string::npos);
}
