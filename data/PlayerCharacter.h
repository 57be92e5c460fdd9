#pragma once

#include "data/ScriptableObjInit.h"
#include "data/SpreadDictinaryTemplete.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Dovr {

struct PlayerCharacter {
    static constexpr std::string_view TypeName = "Dovr.PlayerCharacter";
    std::string uid;
    std::string path;
    std::string userdata;
    std::string aniprefix;
    std::string unlockcondition;
    std::int32_t count = 0;
    std::string iconpath;
    std::string name;

    // A key the table lacks reads as locked (and empty below), logged.
    static bool IsChacracterUnlock(std::string_view idx);
    // Unlocks every locked character whose condition is met now; their identifiers, ascending.
    // `score` is not consulted.
    static std::vector<std::string> CheckUnLockPlayer(int score);

    static std::string GetIconPath(std::string_view idx);
    static std::string GetName(std::string_view idx);
    static std::string GetTemplatePath(std::string_view idx);
    static std::string GetAniPrefix(std::string_view idx);
};

class PlayerCharacterData : public ScriptableObjInit {
public:
    std::vector<PlayerCharacter> playerCharacters;
    void Init() override { _playerCharacters().AddAll(playerCharacters); }
    static const PlayerCharacter* Get(std::string_view key) { return _playerCharacters().Get(key); }
    static SpreadDictinaryTemplete<PlayerCharacter>& _playerCharacters();
};

} // namespace Dovr
