/*
 * Talks to the player service and runs the sign-in and analytics checks, reporting through
 * callbacks. RegisterToPlayerAPI, SetPlayerMeta and ReadPlayerMeta build a form, and coRequestAPI
 * posts it, waits as a routine and hands over the answer. Configure must come before the requests
 * that should use its address, since the settings are shared and read as each request is built.
 * The analytics check finishes on a worker thread, so it goes through a shared, locked record
 * instead of the manager itself.
 */
#include "services/LoginManager.h"

#include "engine/core/Log.h"
#include "engine/device/Device.h"
#include "engine/net/WebAddress.h"
#include "services/AnalyticsSdkLayer.h"
#include "services/CloudSave.h"
#include "services/QorvGameCenter.h"

#include <mutex>

using eng::Log;

namespace {

// Drops the answered flag, so the caller sees a failed request as an empty body. An empty callback
// must stay empty: wrapped in a lambda it would pass coRequestAPI's test and throw when called.
LoginManager::AnswerCallback BodyOnly(LoginManager::ResultCallback result) {
    if (!result) return nullptr;
    return [result = std::move(result)](bool, const std::string& body) { result(body); };
}

LoginManager::Settings& CurrentSettings() {
    static LoginManager::Settings settings;
    return settings;
}

const char* StatusName(AnalyticsSdkLayer::DependencyStatus status) {
    switch (status) {
    case AnalyticsSdkLayer::DependencyStatus::Available:
        return "Available";
    case AnalyticsSdkLayer::DependencyStatus::UnavailableOther:
        return "UnavailableOther";
    }
    return "Unknown";
}

} // namespace

// What the analytics check's worker thread shares with the main thread. The owner is cleared
// under the lock when the manager goes, so a late completion touches nothing.
struct LoginManager::AnalyticsCheck {
    std::mutex mutex;
    LoginManager* owner = nullptr;
    std::atomic<bool> done = false;
    std::atomic<AnalyticsSdkLayer::DependencyStatus> status =
        AnalyticsSdkLayer::DependencyStatus::UnavailableOther;
};

bool LoginManager::Configure(const Settings& settings) {
    // Checked before anything is stored, so a refused address leaves the earlier settings in
    // force.
    if (!settings.offline && !eng::IsWebAddress(settings.PLAYER_API_URL)) {
        Log::Error("LoginManager: the player-service address must be http(s) with a host");
        return false;
    }
    Settings& current = CurrentSettings();
    current = settings;
    if (current.offline) current.PLAYER_API_URL.clear(); // no web address: refused at once
    while (current.PLAYER_API_URL.ends_with('/'))
        current.PLAYER_API_URL.pop_back();
    return true;
}

const LoginManager::Settings& LoginManager::settings() {
    return CurrentSettings();
}

void LoginManager::Init() {
    SingletonComponent::Init();
    CloudSave::instance();
}

// The lock also waits for a completion that is just running its callback, so the manager is not
// torn down under it.
void LoginManager::OnDestroy() {
    if (_analyticsCheck) {
        std::lock_guard lock(_analyticsCheck->mutex);
        _analyticsCheck->owner = nullptr;
    }
}

void LoginManager::InitAnalytics() {
    if (_analyticsCheck) {
        std::lock_guard lock(_analyticsCheck->mutex);
        _analyticsCheck->owner = nullptr; // an earlier check reports to nobody
    }
    // The worker's callback and the reporting routine each hold a share, so the record outlives a
    // manager that goes first.
    auto check = std::make_shared<AnalyticsCheck>();
    check->owner = this;
    _analyticsCheck = check;
    StartRoutine(ReportAnalyticsCheck(check));
    AnalyticsSdkLayer::CheckAndFixDependenciesAsync(
        [check](AnalyticsSdkLayer::DependencyStatus status) {
            std::lock_guard lock(check->mutex);
            // Must be set before done: the routine reads both without the lock and takes status as
            // final once done is true.
            check->status = status;
            check->done = true;
            // Without an owner the result still reaches the record, but no callback runs.
            if (!check->owner) return;
            bool ok = status == AnalyticsSdkLayer::DependencyStatus::Available;
            // Stored before OnAnalyticsInit is called, so a handler told of success can already
            // use the app. The handler runs on the completing thread with the lock held.
            if (ok) check->owner->AnalyticsApp.store(AnalyticsSdkLayer::DefaultInstance());
            check->owner->OnAnalyticsInit(ok);
        });
}

// The log is not thread-safe, so a failed check is reported from the main thread.
eng::Routine LoginManager::ReportAnalyticsCheck(std::shared_ptr<AnalyticsCheck> check) {
    eng::WaitUntil finished{[check] { return check->done.load(); }};
    co_await std::move(finished);
    if (check->status != AnalyticsSdkLayer::DependencyStatus::Available)
        Log::Error(std::string("Could not resolve all analytics dependencies: ") +
                   StatusName(check->status));
}

void LoginManager::Login() {
    eng::Ref<LoginManager> self(this);
    CloudSave::instance()->RegisterPlayer([self](bool ok) {
        // The manager may be gone when the reply comes, hence the test. The callback slots start
        // as functions that do nothing and are called unchecked, so an empty function must not be
        // stored in them.
        if (self) self->OnLoginCompleted(ok);
    });
}

void LoginManager::SNSLogin(bool fetchServerData) {
    auto* center = QorvLib::QorvGameCenter::instance();
    eng::Ref<LoginManager> self(this);
    // The handler and the saved-game switch are set before Login(), so they are in place whenever
    // the result arrives.
    center->SetOnLoginResult = [self, fetchServerData](bool isSucc) {
        if (!self) return;
        if (isSucc) {
            Log::Debug("####> GameCenter Login !!!!");
            self->StartRoutine(self->ProceedSNSLogin(true, fetchServerData));
        } else {
            Log::Debug("####> GameCenter Fail !!!!");
            self->OnSNSLoginCompleted(false);
        }
    };
    QorvLib::QorvGameCenter::EnableSavedGame = true;
    center->Login();
}

eng::Routine LoginManager::ProceedSNSLogin(bool isSucc, bool fetchServerData) {
    // OnSNSLoginCompleted waits until the cloud data has been handled, so its listener does not
    // run ahead of the fetch.
    if (fetchServerData) co_await CloudSave::instance()->ProceedCloudData();
    OnSNSLoginCompleted(isSucc);
}

void LoginManager::RegisterToPlayerAPI(ResultCallback result) {
    std::string deviceId = eng::Device::UniqueIdentifier();
    // Without a device id nothing is sent, and the callback gets an empty body before this method
    // returns.
    if (deviceId.empty()) {
        if (result) result({});
        return;
    }
    StartRoutine(coRequestAPI("player/register",
                              {{"realm", settings().REALM, {}}, {"device_id", deviceId, {}}},
                              BodyOnly(std::move(result))));
}

void LoginManager::SetPlayerMeta(std::string_view fileName, const std::string& privateKey,
                                 const std::string& data, ResultCallback result) {
    if (privateKey.empty()) {
        if (result) result({});
        return;
    }
    // With the default prefix, the file "int_data" is stored under "reefdash/int_data";
    // ReadPlayerMeta must build the same key to find it.
    std::string key = settings().META_KEY_PREFIX + "/" + std::string(fileName);
    StartRoutine(coRequestAPI(
        "player/set_meta",
        {{"private_key", privateKey, {}}, {"key", std::move(key), {}}, {"value", data, {}}},
        BodyOnly(std::move(result))));
}

void LoginManager::GetPlayerMeta(std::string_view fileName, const std::string& publicKey,
                                 ResultCallback result) {
    ReadPlayerMeta(fileName, publicKey, BodyOnly(std::move(result)));
}

void LoginManager::ReadPlayerMeta(std::string_view fileName, const std::string& publicKey,
                                  AnswerCallback answer) {
    if (publicKey.empty()) {
        if (answer) answer(false, {});
        return;
    }
    std::string key = settings().META_KEY_PREFIX + "/" + std::string(fileName);
    std::string type(CONTENT_TYPE);
    StartRoutine(coRequestAPI("player/get_meta",
                              {{"public_key", publicKey, type}, {"key", std::move(key), type}},
                              std::move(answer)));
}

// The parameters are taken by value because the routine outlives the caller's statement, and
// references to its temporaries would dangle after the first wait.
eng::Routine LoginManager::coRequestAPI(std::string api, std::vector<eng::HttpPart> form,
                                        AnswerCallback answer) {
    auto request =
        eng::Http::PostMultipart(settings().PLAYER_API_URL + "/" + api + "/", std::move(form));
    eng::WaitUntil replied{[request] { return request->done(); }};
    co_await std::move(replied);
    std::string reply;
    if (request->ok())
        reply = request->body();
    else
        Log::Error("PlayerAPI Failed." + api + " / " + request->error());
    // Runs on failure too, with false and an empty body, so a caller that waits for an answer is
    // released.
    if (answer) answer(request->ok(), reply);
}
