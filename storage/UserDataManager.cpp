#include "storage/UserDataManager.h"

#include "data/PlayerCharacter.h"
#include "data/TableLoader.h"
#include "data/UserDataSource.h"
#include "engine/core/Log.h"
#include "engine/device/Device.h"
#include "storage/SecurityPlayerPrefs.h"
#include "util/CheckedInt.h"
#include "util/NumberText.h"

#include <cmath>
#include <iterator>

using Type = UserDataManager::UserDataType;

namespace {

// What each entry may hold. Anything else, from a damaged entry or a cloud copy, reads as the
// entry's default: the readers (the carousel, the switches, the unlocks) trust these ranges.
// Counts and bests stay far below int's range, so their whole part always converts.
// `grows`: progress, which only goes up; the rest are the player's settings.
struct Domain {
    Type type;
    double low, high;
    bool whole;
    double fallback;
    bool grows;
};
constexpr double kMostCounted = 1e9;
constexpr Domain kDomains[] = {
    {Type::FirstLogin, 0, 1, true, 0, true},
    {Type::BgmVolume, 0, 1, false, 1, false},
    {Type::SoundVolume, 0, 1, false, 1, false},
    {Type::IsVibrate, 0, 1, true, 1, false},
    {Type::Language, 0, 1, true, 0, false}, // the fallback is the device's language, see Fallback()
    {Type::BestScore, 0, kMostCounted, false, 0, true},
    {Type::IsConfirmReiviewDialog, 0, 2, true, 0, true},
    {Type::Day, 0, 32, true, 0, false}, // 32: "later" on the 31st
    {Type::BestScoreCount, 0, kMostCounted, true, 0, true},
    {Type::GamePlayPerDay, 0, kMostCounted, true, 0, true},
    {Type::TutoCheck, 0, 1, true, 0, true},
    {Type::Skin1, 0, 1, true, 0, true},
    {Type::Skin2, 0, 1, true, 0, true},
    {Type::Skin3, 0, 1, true, 0, true},
    {Type::Skin4, 0, 1, true, 0, true},
    {Type::ReviveCount, 0, kMostCounted, true, 0, true},
    {Type::IsOpenCrazyMode, 0, 1, true, 0, true},
    {Type::CurrentCharacter, 0, kMostCounted, true, 0, false}, // and it must name a character
    {Type::BestScoreInCrazyMode, 0, kMostCounted, false, 0, true},
};

constexpr bool CoversEveryEntry() {
    for (const auto& entry : Dovr::UserDataEntries) {
        bool found = false;
        for (const Domain& d : kDomains)
            found = found || static_cast<int>(d.type) == entry.value;
        if (!found) return false;
    }
    return std::size(kDomains) == Dovr::UserDataEntries.size();
}
static_assert(CoversEveryEntry(), "every stored entry needs one domain");

const Domain& DomainOf(Type type) {
    for (const Domain& d : kDomains) {
        if (d.type == type) return d;
    }
    return kDomains[0]; // unreachable: the table covers every entry
}

double Fallback(Type type) {
    if (type == Type::Language) return eng::Device::Language() == "ko" ? 1 : 0;
    return DomainOf(type).fallback;
}

bool InDomain(Type type, double value) {
    const Domain& d = DomainOf(type);
    if (!(value >= d.low && value <= d.high)) return false; // NaN included
    if (d.whole && !util::ExactInt(value)) return false;
    if (type == Type::CurrentCharacter)
        return Dovr::PlayerCharacterData::Get(NumberText(value)) != nullptr;
    return true;
}

} // namespace

bool UserDataManager::Grows(UserDataType type) {
    return DomainOf(type).grows;
}

// The default itself is always accepted, so an empty character table does not warn on 0.
double UserDataManager::Checked(UserDataType type, double value) {
    const double fallback = Fallback(type);
    if (value == fallback || InDomain(type, value)) return value;
    eng::Log::Warning("####> UserData " + std::string(NameOf(type)) + " holds " +
                      NumberText(value) + ", outside its range; it reads as " +
                      NumberText(fallback));
    return fallback;
}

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
    return Add(type, Checked(type, SecurityPlayerPrefs::GetFloat(NameOf(type), 0)));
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
    value = Checked(_dataType, value);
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
    if (util::WholePart(ReadValue(Type::Day)) == today) return;
    Set(Type::Day, today, true);
    Set(Type::GamePlayPerDay, 0, true);
}
