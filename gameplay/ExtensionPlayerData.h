#pragma once

#include "gameplay/PlayingGameManager.h"

// Shortcuts to the current run's values.
class ExtensionPlayerData {
public:
    static eng::ReactiveProperty<double>& Get(PlayingGameManager::DataType type) {
        return PlayingGameManager::instance()->Get(type);
    }
};
