#include "storage/UserDataManager.h"

#include "data/TableLoader.h"
#include "data/UserDataSource.h"
#include "engine/core/Log.h"
#include "engine/device/Device.h"
#include "storage/SecurityPlayerPrefs.h"

#include <cmath>

using Type = UserDataManager::UserDataType;

std::string_view UserDataManager::NameOf(UserDataType type) {
    for (const auto& e : Dovr::UserDataEntries) {
        if (e.value == static_cast<int>(type)) return e.name;
    }
    return {};
}

bool UserDataManager::FromName(std::string_view name, UserDataType& out) {
    for (const auto& e : Dovr::UserDataEntries) {
        if (e.name == name) {
            out = static_cast<UserDataType>(e.value);
            return true;
        }
    }
    return false;
}

UserDataManager::Item::operator double() const {
    return _owner.ReadValue(_type);
}

UserDataManager::Item& UserDataManager::Item::operator=(double value) {
    _owner.Set(_type, value, true);
    return *this;
}

UserDataManager::Entry* UserDataManager::Find(UserDataType type) {
    for (auto& [t, entry] : _reactiveProperties) {
        if (t == type) return entry.get();
    }
    return nullptr;
}

UserDataManager::Entry& UserDataManager::Add(UserDataType type, double value) {
    _reactiveProperties.emplace_back(type, std::make_unique<Entry>(value));
    return *_reactiveProperties.back().second;
}

UserDataManager::Entry& UserDataManager::Get(UserDataType type) {
    if (Entry* e = Find(type)) return *e;
    return Add(type, SecurityPlayerPrefs::GetFloat(NameOf(type), 0));
}

// A value whose scrambled bytes were changed behind our back reads as 0; the stored value
// is left for the next write to replace.
double UserDataManager::ReadValue(UserDataType type) {
    try {
        return Get(type).Value();
    } catch (const TevoUtil::EncDataError& e) {
        eng::Log::Error("####> UserData " + std::string(NameOf(type)) + " unreadable: " + e.what());
        return 0;
    }
}

void UserDataManager::Set(UserDataType _dataType, double value, bool save2Sever) {
    Entry* entry = Find(_dataType);
    if (!entry) entry = &Add(_dataType, value);
    try {
        entry->SetValue(value);
    } catch (const TevoUtil::EncDataError& e) {
        eng::Log::Error("####> UserData " + std::string(NameOf(_dataType)) +
                        " not kept in memory: " + e.what());
    }
    SecurityPlayerPrefs::SetFloat(NameOf(_dataType), static_cast<float>(value));
    SecurityPlayerPrefs::Save();
    if (save2Sever) SaveToServer();
}

bool UserDataManager::IsActivate(UserDataType type) {
    return ReadValue(type) > 0;
}

void UserDataManager::SaveToServer() {
    if (_reqSaveToServer) return;
    _reqSaveToServer = true;
    StartRoutine(ReqSaveToServer());
}

eng::Routine UserDataManager::ReqSaveToServer() {
    co_await eng::WaitForFixedUpdate{};
    co_await eng::WaitForFixedUpdate{};
    if (_reqSaveToServer) {
        WriteSavedGame();
        _reqSaveToServer = false;
    }
}

void UserDataManager::WriteSavedGame() {
    if (CloudWriter) CloudWriter(*this);
}

void UserDataManager::Init() {
    SingletonComponent::Init();
    Dovr::TableLoader::LoadAssetDatas();
    Dovr::UserDataSource::Install(
        [this](std::string_view name) {
            UserDataType type;
            return FromName(name, type) ? ReadValue(type) : 0.0;
        },
        [this](std::string_view name, double value) {
            UserDataType type;
            if (FromName(name, type)) Set(type, value, true);
        });
    FirstLocalSetting();
    ResetDailyCounter();
}

void UserDataManager::OnDestroy() {
    Dovr::UserDataSource::Uninstall();
}

void UserDataManager::FirstLocalSetting() {
    if (std::trunc(ReadValue(Type::FirstLogin)) != 0) return;
    Set(Type::BgmVolume, 1, true);
    Set(Type::SoundVolume, 1, true);
    Set(Type::IsVibrate, 1, true);
    Set(Type::Language, eng::Device::Language() == "ko" ? 1 : 0, true);
    Set(Type::FirstLogin, 1, true);
}

// Only the day of the month is compared, so a launch a month later to the day does not reset.
void UserDataManager::ResetDailyCounter() {
    int today = eng::Clock::LocalNow().day;
    if (today == static_cast<int>(std::trunc(ReadValue(Type::Day)))) return;
    Set(Type::Day, today, true);
    Set(Type::GamePlayPerDay, 0, true);
}
