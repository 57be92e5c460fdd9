/*
 * Turns game milestones and scores into named events for the installed SDK. The enum overloads of
 * the funnel methods translate through NameOf and hand over to the string ones, so both forms
 * share the same stored flags. Score and common events bypass the flags and go out on each call.
 */
#include "services/AnalyticsManager.h"

#include "services/AnalyticsSdkLayer.h"
#include "services/CloudSave.h"
#include "storage/QorvGameProperty.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace {
// Indexed by the numeric value of FUNNEL_EVT, so the order must match the enum: FN_Login is 2 and
// picks the third entry.
constexpr std::array<std::string_view, 9> kFunnelNames{
    "None",         "FN_RunApp",  "FN_Login",     "FN_LoginSNS", "FN_InLobby",
    "FN_TutoStart", "FN_TutoEnd", "FN_FirstPlay", "FN_FirstEnd"};

std::string FlagKey(std::string_view name) {
    std::string key(name);
    // Names differing only in case share one flag: "FN_Login" gives "fn_login". The unsigned char
    // parameter matters because std::tolower is undefined for negative values.
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return key;
}

} // namespace

AnalyticsManager& AnalyticsManager::instance() {
    static AnalyticsManager manager;
    return manager;
}

std::string_view AnalyticsManager::NameOf(FUNNEL_EVT evt) {
    auto i = static_cast<std::size_t>(evt);
    // A value past the table, or a negative one wrapped by the cast, yields "None".
    return i < kFunnelNames.size() ? kFunnelNames[i] : kFunnelNames[0];
}

std::string_view AnalyticsManager::NameOf(COMMON_EVT evt) {
    return evt == COMMON_EVT::Score ? "Score" : "None";
}

void AnalyticsManager::ProceedFunnelEvent(FUNNEL_EVT evt, bool flush) {
    ProceedFunnelEvent(NameOf(evt), flush);
}

void AnalyticsManager::ProceedFunnelEvent(std::string_view evt, bool flush) {
    if (IsSetFunnelEvent(evt)) return;
    sdk().LogEvent(evt);
    // Set after sending, so if LogEvent throws, the milestone stays unset and can be sent again.
    SetFunnelEvent(evt, flush);
}

bool AnalyticsManager::IsSetFunnelEvent(FUNNEL_EVT evt) const {
    return IsSetFunnelEvent(NameOf(evt));
}

bool AnalyticsManager::IsSetFunnelEvent(std::string_view evt) const {
    return QorvLib::QorvGameProperty::instance()->GetBool(FlagKey(evt), false);
}

void AnalyticsManager::SetFunnelEvent(FUNNEL_EVT evt, bool flush) {
    SetFunnelEvent(NameOf(evt), flush);
}

void AnalyticsManager::SetFunnelEvent(std::string_view evt, bool flush) {
    QorvLib::QorvGameProperty::instance()->SetBool(FlagKey(evt), true, flush);
}

void AnalyticsManager::PushScore(int score) {
    // The player's name on the service, never the device identifier (a credential there).
    sdk().LogEvent(NameOf(COMMON_EVT::Score),
                   {{"UserId", CloudSave::instance()->PlayerId}, {"Score", std::to_string(score)}});
}

void AnalyticsManager::PushEvent(COMMON_EVT evt, const std::map<std::string, std::string>& logs) {
    sdk().LogEvent(NameOf(evt),
                   std::vector<std::pair<std::string, std::string>>(logs.begin(), logs.end()));
}

void AnalyticsManager::SetSdk(std::unique_ptr<AnalyticsSdk> sdk) {
    // Destroys the previous SDK, ending references obtained from sdk(); after a null, the next
    // sdk() call builds the default layer.
    _sdk = std::move(sdk);
}

AnalyticsSdk& AnalyticsManager::sdk() {
    if (!_sdk) _sdk = AnalyticsSdkLayer::MakeSdk();
    return *_sdk;
}
