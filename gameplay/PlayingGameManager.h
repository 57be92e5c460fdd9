#pragma once

#include "engine/reactive/ReactiveProperty.h"
#include "util/SingletonComponent.h"

#include <map>
#include <memory>

// The shared numbers and flags of one run. It lives in the play scene, so every run starts
// from a fresh one.
class PlayingGameManager : public SingletonComponent<PlayingGameManager> {
public:
    enum class DataType { GameScore = 0 };

    bool IsFever = false;
    bool feverPreEnd = false;
    eng::ReactiveProperty<bool> StartToReduce{false};
    eng::ReactiveProperty<int> familyItemCount{0};
    eng::ReactiveProperty<int> comboCount{0};

    // `manager[DataType::GameScore]` reads and writes a run value.
    class Item {
    public:
        operator double() const;
        Item& operator=(double value);

    private:
        friend class PlayingGameManager;
        Item(PlayingGameManager& owner, DataType type) : _owner(owner), _type(type) {}
        PlayingGameManager& _owner;
        DataType _type;
    };
    Item operator[](DataType type) { return Item(*this, type); }
    // The entry itself, for observing; created with 0 on first access.
    eng::ReactiveProperty<double>& Get(DataType type);

    void AddComboCount();
    void InitComboCount();
    void FailToOneTimeSuccess();

    void Init() override;

private:
    eng::ReactiveProperty<double>& Entry(DataType type, double initial);

    std::map<DataType, std::unique_ptr<eng::ReactiveProperty<double>>> _reactiveProperties;
    bool _oneTimeSuccess = true;
};
