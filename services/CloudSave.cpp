#include "services/CloudSave.h"

#include "engine/core/Log.h"
#include "engine/device/Device.h"
#include "services/CloudFlags.h"
#include "services/LoginManager.h"
#include "services/PlayerprefSaveKeys.h"
#include "services/QorvGameCenter.h"
#include "services/SaveReply.h"
#include "storage/QorvGameProperty.h"
#include "storage/SecurityPlayerPrefs.h"
#include "util/NumberText.h"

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
std::optional<std::map<Type, double>> DecodeUserInfo(const std::string& reply) {
    auto json = nlohmann::json::parse(reply, nullptr, false);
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

void CloudSave::WriteUserInfo() {
    if (_userInfoInFlight) {
        _userInfoPending = true; // the next write carries every change made meanwhile
        return;
    }
    _userInfoInFlight = true;
    auto* property = QorvGameProperty::instance();
    if (property->GetBool(CloudFlags::did_checked_cloud_data, false) ||
        property->GetBool(CloudFlags::wrote_userinfo, false)) {
        SendUserInfo();
        return;
    }
    // A reinstall starts from defaults: a saved game on the service stays there until the
    // player has had the chance to restore it.
    LoginManager::instance()->GetPlayerMeta(_saveFileName, PublicKey,
                                            React(this, &CloudSave::OnServerCopyChecked));
}

void CloudSave::OnServerCopyChecked(const std::string& reply) {
    auto copy = DecodeUserInfo(reply);
    if (copy && copy->contains(kMarker)) {
        Log::Debug("####> Save skipped: the cloud holds a saved game to restore");
        EndUserInfoWrite();
        return;
    }
    SendUserInfo();
}

void CloudSave::SendUserInfo() {
    Log::Debug("####> Start Saving..");
    nlohmann::ordered_json payload = nlohmann::ordered_json::object();
    for (const auto& [type, entry] : User().Entries()) {
        try {
            payload[std::string(UserDataManager::NameOf(type))] = entry->Value();
        } catch (const TevoUtil::EncDataError& e) {
            Log::Error("####> UserData " + std::string(UserDataManager::NameOf(type)) +
                       " left out of the save: " + e.what());
        }
    }
    LoginManager::instance()->SetPlayerMeta(_saveFileName, PrivateKey, payload.dump(),
                                            React(this, &CloudSave::OnUserInfoWritten));
    PlayerprefSaveKeys::Save();
}

void CloudSave::OnUserInfoWritten(const std::string& reply) {
    if (!reply.empty() && LogSaveReply(reply))
        QorvGameProperty::instance()->SetBool(CloudFlags::wrote_userinfo, true, true);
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
    } else if (auto decoded = DecodeUserInfo(reply)) {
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
    for (const auto& [type, entry] : data) {
        if (!entry) continue;
        try {
            User().Set(type, entry->Value(), true);
        } catch (const TevoUtil::EncDataError& e) {
            Log::Error("####> Restore of " + std::string(UserDataManager::NameOf(type)) +
                       " failed: " + e.what());
        }
    }
    Log::Debug("####> Restore user property data");
}

void CloudSave::RegisterPlayer(std::function<void(bool)> succ) {
    eng::Ref<CloudSave> self(this);
    LoginManager::instance()->RegisterToPlayerAPI([self, succ](const std::string& reply) {
        if (!self) return;
        if (!reply.empty()) {
            auto json = nlohmann::json::parse(reply, nullptr, false);
            const std::string* publicKey =
                json.is_object() ? TextMember(json, "public_key") : nullptr;
            const std::string* privateKey = publicKey ? TextMember(json, "private_key") : nullptr;
            const std::string* name = privateKey ? TextMember(json, "name") : nullptr;
            if (!name) {
                Log::Error("####> Register Player failed: the reply is no account");
                return;
            }
            self->PublicKey = *publicKey;
            self->PrivateKey = *privateKey;
            self->PlayerId = *name;
            Log::Debug("####> Register Player." + self->PlayerId);
        }
        if (succ) succ(!self->PublicKey.empty() && !self->PrivateKey.empty());
    });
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
