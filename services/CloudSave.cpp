#include "services/CloudSave.h"

#include "engine/core/Log.h"
#include "engine/device/Device.h"
#include "services/CloudFlags.h"
#include "services/CloudSaveMerge.h"
#include "services/LoginManager.h"
#include "services/PlayerprefSaveKeys.h"
#include "services/QorvGameCenter.h"
#include "services/SaveReply.h"
#include "storage/QorvGameProperty.h"
#include "storage/SecurityPlayerPrefs.h"
#include "util/NumberText.h"

#include <algorithm>
#include <nlohmann/json.hpp>

using Type = UserDataManager::UserDataType;
using eng::Log;
using QorvLib::QorvGameProperty;

namespace {

// Every process reads it at start, so every payload this game writes holds it.
constexpr Type kMarker = Type::FirstLogin;

UserDataManager& User() {
    return *UserDataManager::instance();
}

// A "userinfo" copy: a JSON object of numbers named after entries. A name that is no entry is
// skipped (a later version may know more entries); any value that is not a number makes the
// whole copy unreadable.
std::optional<std::map<Type, double>> DecodeUserInfo(const nlohmann::json& json) {
    if (!json.is_object()) return std::nullopt;
    std::map<Type, double> values;
    for (const auto& [name, value] : json.items()) {
        if (!value.is_number()) return std::nullopt;
        Type type;
        if (UserDataManager::FromName(name, type))
            values[type] = value.get<double>();
        else
            Log::Warning("####> DataRead skips an entry this version does not know");
    }
    return values;
}

// A reaction that reaches the cloud save only while it lives.
LoginManager::ResultCallback React(CloudSave* save,
                                   void (CloudSave::*reaction)(const std::string&)) {
    return [self = eng::Ref<CloudSave>(save), reaction](const std::string& reply) {
        if (self) (self.get()->*reaction)(reply);
    };
}

const std::string* TextMember(const nlohmann::json& json, const char* name) {
    auto it = json.find(name);
    return it != json.end() && it->is_string() ? it->get_ptr<const std::string*>() : nullptr;
}

} // namespace

void CloudSave::Init() {
    SingletonComponent::Init();
    UserDataManager::CloudWriter = [self = eng::Ref<CloudSave>(this)](UserDataManager&) {
        if (self) self->WriteUserInfo();
    };
}

void CloudSave::OnDestroy() {
    UserDataManager::CloudWriter = nullptr;
}

float CloudSave::RetryDelay::Take() {
    float wait = next;
    next = std::min(next * 2, longest);
    return wait;
}

void CloudSave::WriteUserInfo() {
    if (_userInfoInFlight || PrivateKey.empty()) {
        // The next write carries every change made meanwhile; without keys it goes out once
        // the registration succeeds.
        _userInfoPending = true;
        return;
    }
    _userInfoInFlight = true;
    if (_serverCopyRead ||
        QorvGameProperty::instance()->GetBool(CloudFlags::did_checked_cloud_data, false)) {
        SendUserInfo();
        return;
    }
    // A reinstall starts from defaults: what it writes must be merged with a saved game on the
    // service, so that copy is read first.
    LoginManager::instance()->ReadPlayerMeta(
        _saveFileName, PublicKey,
        [self = eng::Ref<CloudSave>(this)](bool answered, const std::string& reply) {
            if (self) self->OnServerCopyRead(answered, reply);
        });
}

// A failed request, or an answer that is no JSON at all (a portal's page, a proxy's error), says
// nothing about what is stored; taking it for "nothing" would overwrite the saved game.
void CloudSave::OnServerCopyRead(bool answered, const std::string& reply) {
    const auto json =
        reply.empty() ? nlohmann::json() : nlohmann::json::parse(reply, nullptr, false);
    if (!answered || json.is_discarded()) {
        Log::Error("####> Save waits: the saved game on the service could not be read");
        StartRoutine(ReadServerCopyAgainLater());
        return;
    }
    _readDelay.Reset();
    _serverCopyRead = true;
    auto copy = DecodeUserInfo(json);
    if (copy && copy->contains(kMarker)) _serverCopy = std::move(copy);
    SendUserInfo();
}

// The write stays in flight meanwhile, so later changes only join it.
eng::Routine CloudSave::ReadServerCopyAgainLater() {
    co_await eng::WaitForSecondsRealtime{_readDelay.Take()};
    _userInfoInFlight = false;
    _userInfoPending = false;
    WriteUserInfo();
}

std::map<UserDataManager::UserDataType, double> CloudSave::LocalEntries() {
    std::map<Type, double> local;
    for (const auto& [type, entry] : User().Entries()) {
        try {
            local[type] = entry->Value();
        } catch (const TevoUtil::EncDataError& e) {
            Log::Error("####> UserData " + std::string(UserDataManager::NameOf(type)) +
                       " left out of the save: " + e.what());
        }
    }
    return local;
}

void CloudSave::SendUserInfo() {
    Log::Debug("####> Start Saving..");
    // Once the saved game has been taken in, this installation's entries are the newest.
    bool merging = _serverCopy && !QorvGameProperty::instance()->GetBool(
                                      CloudFlags::did_checked_cloud_data, false);
    _sending =
        merging ? CloudSaveMerge::Merge(*_serverCopy, LocalEntries()).values : LocalEntries();
    nlohmann::json payload = nlohmann::json::object();
    for (auto [type, value] : _sending)
        payload[std::string(UserDataManager::NameOf(type))] = value;
    LoginManager::instance()->SetPlayerMeta(_saveFileName, PrivateKey, payload.dump(),
                                            React(this, &CloudSave::OnUserInfoWritten));
    // The preference sets follow the saved game on a restore; until then they stay as stored.
    if (!merging) PlayerprefSaveKeys::Save();
}

void CloudSave::OnUserInfoWritten(const std::string& reply) {
    if (!reply.empty() && LogSaveReply(reply)) {
        QorvGameProperty::instance()->SetBool(CloudFlags::wrote_userinfo, true, true);
        if (_serverCopy) _serverCopy = _sending;
    }
    EndUserInfoWrite();
}

void CloudSave::EndUserInfoWrite() {
    _userInfoInFlight = false;
    if (!_userInfoPending) return;
    _userInfoPending = false;
    WriteUserInfo();
}

void CloudSave::ReadSavedGame(ReadCallback onReadData) {
    Log::Debug("####> Start GameData Read");
    OnReadData = std::move(onReadData);
    LoginManager::instance()->GetPlayerMeta(_saveFileName, PublicKey,
                                            React(this, &CloudSave::OnSavedGameRead));
}

// Some report always arrives, so a caller's spinner never stays.
void CloudSave::OnSavedGameRead(const std::string& reply) {
    Log::Debug("####> DataRead Succ : " + std::to_string(reply.size()));
    std::optional<CloudData> restored;
    bool answered = false;
    if (reply.empty()) {
        Log::Error("####> DataRead: no saved game came back");
    } else if (auto decoded = DecodeUserInfo(nlohmann::json::parse(reply, nullptr, false))) {
        answered = true;
        if (decoded->contains(kMarker)) restored = ConvertToUserData(*decoded);
    } else {
        Log::Error("####> DataRead: the saved game is not a JSON object of numbers");
    }
    ReadCallback report = std::move(OnReadData);
    OnReadData = nullptr;
    if (report) report(std::move(restored), answered);
}

CloudSave::CloudData
CloudSave::ConvertToUserData(const std::map<UserDataType, double>& deserialized) {
    CloudData data;
    for (const auto& [type, value] : deserialized) {
        Log::Debug("####> saved." + std::string(UserDataManager::NameOf(type)) + " > " +
                   NumberText(value));
        data[type] = std::make_shared<UserDataManager::Entry>(value);
    }
    return data;
}

void CloudSave::SetUserPropertyData(const CloudData& data) {
    std::map<Type, double> cloud;
    for (const auto& [type, entry] : data) {
        if (!entry) continue;
        try {
            cloud[type] = entry->Value();
        } catch (const TevoUtil::EncDataError& e) {
            Log::Error("####> Restore of " + std::string(UserDataManager::NameOf(type)) +
                       " failed: " + e.what());
        }
    }
    for (const auto& [type, value] : cloud)
        User().Get(type); // the stored value joins the merge, even if untouched so far
    auto merged = CloudSaveMerge::Merge(cloud, LocalEntries());
    for (auto [type, value] : merged.values)
        User().Set(type, value, false);
    Log::Debug("####> Restore user property data");
    if (!merged.keptLocal) return;
    Log::Debug("####> Restore kept newer local progress; it goes back to the service");
    User().SaveToServer();
}

void CloudSave::RegisterPlayer(std::function<void(bool)> succ) {
    _registering = true;
    eng::Ref<CloudSave> self(this);
    LoginManager::instance()->RegisterToPlayerAPI([self, succ](const std::string& reply) {
        if (!self) return;
        self->OnRegisterReply(reply);
        if (succ) succ(!self->PublicKey.empty() && !self->PrivateKey.empty());
    });
}

void CloudSave::OnRegisterReply(const std::string& reply) {
    _registering = false;
    auto json = nlohmann::json::parse(reply, nullptr, false);
    const std::string* publicKey = json.is_object() ? TextMember(json, "public_key") : nullptr;
    const std::string* privateKey = publicKey ? TextMember(json, "private_key") : nullptr;
    const std::string* name = privateKey ? TextMember(json, "name") : nullptr;
    if (!name) {
        Log::Error(reply.empty() ? "####> Register Player failed: no answer"
                                 : "####> Register Player failed: the reply is no account");
        if (PrivateKey.empty() && !_registerRetryScheduled) {
            _registerRetryScheduled = true;
            StartRoutine(RegisterAgainLater());
        }
        return;
    }
    PublicKey = *publicKey;
    PrivateKey = *privateKey;
    PlayerId = *name;
    _registerDelay.Reset();
    Log::Debug("####> Register Player." + PlayerId);
    if (_userInfoPending && !_userInfoInFlight) {
        _userInfoPending = false;
        WriteUserInfo();
    }
}

eng::Routine CloudSave::RegisterAgainLater() {
    co_await eng::WaitForSecondsRealtime{_registerDelay.Take()};
    _registerRetryScheduled = false;
    if (!PrivateKey.empty() || _registering) co_return;
    Log::Debug("####> Register Player again");
    RegisterPlayer(nullptr);
}

std::string CloudSave::GetPlayerUserId() {
    if (PlayerId.empty()) PlayerId = SecurityPlayerPrefs::GetString("user_id", "");
    if (PlayerId.empty()) PlayerId = GetUserId();
    return PlayerId;
}

std::string CloudSave::GetUserId() {
    auto* center = QorvLib::QorvGameCenter::instance();
    if (center->DidGameCenterAuthenticationComplete()) return center->GetUserId();
    return eng::Device::UniqueIdentifier();
}
