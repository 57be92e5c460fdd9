#pragma once

#include "storage/EncReactiveData.h"
#include "util/SingletonComponent.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Everything the game remembers about the player between launches, as numbered entries held
// scrambled in memory and protected on disk. One per process, kept across scene loads; its
// creation loads the tables, writes the first-launch defaults and runs the daily reset.
class UserDataManager : public SingletonComponent<UserDataManager> {
public:
    enum class UserDataType {
        FirstLogin = 0,
        BgmVolume = 1,
        SoundVolume = 2,
        IsVibrate = 3,
        Language = 4,
        BestScore = 5, // the crazy-mode best
        IsConfirmReiviewDialog = 7,
        Day = 8,
        BestScoreCount = 9,
        GamePlayPerDay = 10,
        TutoCheck = 12,
        Skin1 = 13,
        Skin2 = 14,
        Skin3 = 15,
        Skin4 = 16,
        ReviveCount = 17,
        IsOpenCrazyMode = 18,
        CurrentCharacter = 19,
        BestScoreInCrazyMode = 20, // the normal-mode best
    };
    using Entry = TevoUtil::EncReactiveData<double>;

    // The stored name of an entry ("BestScore"); empty for a number that is no entry.
    static std::string_view NameOf(UserDataType type);
    static bool FromName(std::string_view name, UserDataType& out);
    // Progress (bests, unlocks, counters, first-run flags) only grows; the rest are settings.
    static bool Grows(UserDataType type);

    // `manager[UserDataType::BestScore]` reads; assigning writes with a cloud save.
    class Item {
    public:
        operator double() const;
        Item& operator=(double value);

    private:
        friend class UserDataManager;
        Item(UserDataManager& owner, UserDataType type) : _owner(owner), _type(type) {}
        UserDataManager& _owner;
        UserDataType _type;
    };
    Item operator[](UserDataType type) { return Item(*this, type); }

    // The entry itself, for subscribing; read from the store on first touch, where a value
    // outside the entry's range reads as its default (see Checked()).
    Entry& Get(UserDataType type);
    // A value outside the entry's range is replaced by its default (see Checked()).
    void Set(UserDataType _dataType, double value, bool save2Sever);
    bool IsActivate(UserDataType type);

    bool IsHellMode = false;
    bool _reqSaveToServer = false;

    // Schedules one cloud write, two fixed steps from now; calls before it runs add nothing.
    void SaveToServer();
    eng::Routine ReqSaveToServer();
    // Hands the entries to the installed cloud writer now.
    void WriteSavedGame();
    // Installed by the services' cloud save, which knows the player service; storage never
    // does. Until then a scheduled write has nowhere to go.
    static inline std::function<void(UserDataManager&)> CloudWriter;

    // Entries touched in this process, in the order of first touch.
    const std::vector<std::pair<UserDataType, std::unique_ptr<Entry>>>& Entries() const {
        return _reactiveProperties;
    }

    void Init() override;
    void OnDestroy() override;

protected:
    bool isDontDestroy() const override { return true; }

private:
    Entry* Find(UserDataType type);
    Entry& Add(UserDataType type, double value);
    double ReadValue(UserDataType type);
    // `value` when the entry may hold it, else the entry's default, with a warning.
    static double Checked(UserDataType type, double value);
    void FirstLocalSetting();
    void ResetDailyCounter();

    std::vector<std::pair<UserDataType, std::unique_ptr<Entry>>> _reactiveProperties;
};
