/*
 * Holds a run's values as observable entries and counts its combo. Reads and writes through Item
 * end in Entry, as Get does, so they share one entry per type.
 */
#include "gameplay/PlayingGameManager.h"

#include "engine/core/Log.h"

#include <cstdio>

PlayingGameManager::Item::operator double() const {
    return _owner.Get(_type).Value();
}

PlayingGameManager::Item& PlayingGameManager::Item::operator=(double value) {
    // A first write creates the entry already holding the value.
    _owner.Entry(_type, value).SetValue(value);
    return *this;
}

eng::ReactiveProperty<double>& PlayingGameManager::Entry(DataType type, double initial) {
    auto& slot = _reactiveProperties[type];
    if (!slot) slot = std::make_unique<eng::ReactiveProperty<double>>(initial);
    return *slot;
}

eng::ReactiveProperty<double>& PlayingGameManager::Get(DataType type) {
    return Entry(type, 0);
}

void PlayingGameManager::AddComboCount() {
    // After a failure, the next arrival only restores the flag: a count of 3 stays 3, then goes to
    // 4.
    if (_oneTimeSuccess) {
        comboCount.SetValue(comboCount.Value() + 1);
    } else {
        _oneTimeSuccess = true;
    }
    // Formatted in place: past 99 the line would outgrow a short string's own storage, and an
    // arrival must not allocate.
    char line[32];
    std::snprintf(line, sizeof line, "####> Combo: %d", comboCount.Value());
    eng::Log::Debug(line);
}

void PlayingGameManager::InitComboCount() {
    comboCount.SetValue(0);
}

void PlayingGameManager::FailToOneTimeSuccess() {
    _oneTimeSuccess = false;
}

void PlayingGameManager::Init() {
    SingletonComponent::Init();
    // Entries are zeroed, not erased, so references handed out by Get stay valid.
    for (auto& [type, entry] : _reactiveProperties)
        entry->SetValue(0);
}
