#pragma once

#include "engine/net/HttpClient.h"
#include "engine/routine/Routine.h"
#include "util/SingletonComponent.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class AnalyticsApp;

// Every request to the player service, the device's registration, the analytics readiness
// and the platform sign-in; it also carries the start-up flags across scene loads. The
// account's keys and the saved game are the cloud save's. One per process.
class LoginManager : public SingletonComponent<LoginManager> {
public:
    using ResultCallback = std::function<void(const std::string&)>;
    // `answered`: the service was reached and gave a status below 400; an empty body then
    // really is "nothing stored", which a failed request must never be taken for.
    using AnswerCallback = std::function<void(bool answered, const std::string& body)>;

    // Deployment settings; an operator points the address at an https: service.
    struct Settings {
        std::string PLAYER_API_URL = "http://127.0.0.1:8484";
        std::string REALM = "bubblefin_reefdash";
        std::string META_KEY_PREFIX = "reefdash";
        std::string CmsID = "bubblefingames.example_reefdash_android_googlemarket";
        // No service (an address the deployment's rules refused): the address is dropped,
        // every request fails at once and the game plays offline.
        bool offline = false;
    };
    // False (and nothing changes) for an address that is not http(s) with a host, unless
    // offline.
    static bool Configure(const Settings& settings);
    static const Settings& settings();
    static constexpr std::string_view CONTENT_TYPE = "multipart/form-data";
    const std::string& CmsID() const { return settings().CmsID; }

    // Single-slot callbacks: storing one replaces the last.
    std::function<void(bool)> OnAnalyticsInit = [](bool) {};
    std::function<void(bool)> OnLoginCompleted = [](bool) {};
    std::function<void(bool)> OnSNSLoginCompleted = [](bool) {};

    bool IsDevMode = false;
    bool InitializedGame = false;
    bool Retry = false;
    // Stored by the analytics check's worker thread, read on the main thread.
    std::atomic<std::shared_ptr<::AnalyticsApp>> AnalyticsApp;

    // Brings the cloud save along, so the user data's writes reach the service from now on.
    void Init() override;
    void OnDestroy() override;

    void InitPatcher() { IsDevMode = false; }
    void InitAnalytics();
    // Reports OnLoginCompleted(ok): ok says whether the account keys were obtained.
    void Login();
    void SNSLogin(bool fetchServerData);
    // With `fetchServerData`, the cloud save's one read comes first.
    eng::Routine ProceedSNSLogin(bool isSucc, bool fetchServerData);

    void RegisterToPlayerAPI(ResultCallback result);
    void SetPlayerMeta(std::string_view fileName, const std::string& privateKey,
                       const std::string& data, ResultCallback result);
    void GetPlayerMeta(std::string_view fileName, const std::string& publicKey,
                       ResultCallback result);
    // GetPlayerMeta telling a failed request from an empty answer; without a key nothing is
    // asked and the answer is a failure.
    void ReadPlayerMeta(std::string_view fileName, const std::string& publicKey,
                        AnswerCallback answer);
    eng::Routine coRequestAPI(std::string api, std::vector<eng::HttpPart> form,
                              AnswerCallback answer);

protected:
    bool isDontDestroy() const override { return true; }

private:
    struct AnalyticsCheck;
    eng::Routine ReportAnalyticsCheck(std::shared_ptr<AnalyticsCheck> check);
    std::shared_ptr<AnalyticsCheck> _analyticsCheck;
};
