#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The analytics SDK as the game uses it: events by name, with or without named text
// parameters. The default is our own layer (AnalyticsSdkLayer); tests install recorders.
class AnalyticsSdk {
public:
    virtual ~AnalyticsSdk() = default;
    virtual void LogEvent(std::string_view name) = 0;
    virtual void LogEvent(std::string_view name,
                          const std::vector<std::pair<std::string, std::string>>& params) = 0;
};

// First-time milestones of an installation (each funnel event at most once, remembered by a
// plain stored flag named after the event in lower case) and score events.
class AnalyticsManager {
public:
    enum class FUNNEL_EVT {
        None = 0,
        FN_RunApp = 1,
        FN_Login = 2,
        FN_LoginSNS = 3,
        FN_InLobby = 4,
        FN_TutoStart = 5,
        FN_TutoEnd = 6,
        FN_FirstPlay = 7,
        FN_FirstEnd = 8,
    };
    enum class COMMON_EVT { None = 0, Score = 1 };

    static AnalyticsManager& instance();
    static std::string_view NameOf(FUNNEL_EVT evt);
    static std::string_view NameOf(COMMON_EVT evt);

    // `flush` false leaves storing the flag to the caller's own flush (many milestones at once).
    void ProceedFunnelEvent(FUNNEL_EVT evt, bool flush = true);
    void ProceedFunnelEvent(std::string_view evt, bool flush = true);
    bool IsSetFunnelEvent(FUNNEL_EVT evt) const;
    bool IsSetFunnelEvent(std::string_view evt) const;
    void SetFunnelEvent(FUNNEL_EVT evt, bool flush = true);
    void SetFunnelEvent(std::string_view evt, bool flush = true);
    // Nothing in the game calls it.
    void PushScore(int score);
    void PushEvent(COMMON_EVT evt, const std::map<std::string, std::string>& logs);

    void SetSdk(std::unique_ptr<AnalyticsSdk> sdk);
    AnalyticsSdk& sdk();

private:
    std::unique_ptr<AnalyticsSdk> _sdk;
};
