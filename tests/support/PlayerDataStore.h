#pragma once

#include "data/TableLoader.h"
#include "engine/prefs/PlayerPrefs.h"
#include "support/TempDir.h"

#include <string>

namespace testing_support {

// A fresh preferences store in a folder of its own, with empty table indexes, for a test that
// starts the player's data (the user-data manager loads the shipped tables on first use).
// Closes the store and empties the indexes again when it goes.
class PlayerDataStore {
public:
    explicit PlayerDataStore(const std::string& prefix) : _dir(prefix) {
        eng::PlayerPrefs::Open(file());
        Dovr::TableLoader::ClearForTests();
    }
    ~PlayerDataStore() {
        eng::PlayerPrefs::Close();
        Dovr::TableLoader::ClearForTests();
    }
    PlayerDataStore(const PlayerDataStore&) = delete;
    PlayerDataStore& operator=(const PlayerDataStore&) = delete;

    std::filesystem::path file() const { return _dir / "prefs.db"; }

private:
    TempDir _dir;
};

} // namespace testing_support
