/*
 * Joins the character table with the player's saved entries. A row's `userdata` names the entry
 * that marks it unlocked, and `unlockcondition` names the entry that is measured against `count`.
 * CheckUnLockPlayer writes the mark that IsChacracterUnlock reads.
 */
#include "data/PlayerCharacter.h"

#include "data/UserDataSource.h"
#include "engine/core/Log.h"

#include <cmath>

namespace Dovr {
namespace {
const PlayerCharacter* Find(std::string_view idx) {
    const PlayerCharacter* record = PlayerCharacterData::Get(idx);
    if (!record) eng::Log::Error("####> Unknown character: \"" + std::string(idx) + "\"");
    return record;
}

// The member pointer picks the column, so the getters below share one lookup and one answer for an
// unknown key.
std::string Field(std::string_view idx, std::string PlayerCharacter::*field) {
    const PlayerCharacter* record = Find(idx);
    return record ? record->*field : std::string();
}

bool IsSet(std::string_view entry) {
    // The fraction is cut off first: 0.5 reads as not set, 1 as set.
    return std::trunc(UserDataSource::Read(entry)) != 0;
}
} // namespace

bool PlayerCharacter::IsChacracterUnlock(std::string_view idx) {
    const PlayerCharacter* record = Find(idx);
    if (!record) return false;
    return record->userdata.empty() || UserDataSource::Read(record->userdata) > 0;
}

std::vector<std::string> PlayerCharacter::CheckUnLockPlayer(int /*score*/) {
    std::vector<std::string> unlocked;
    const std::size_t rows = PlayerCharacterData::_playerCharacters().Records().size();
    // Keys are taken to be the numbers below the row count: five rows mean "1" to "4" are checked.
    // Row "0" is never looked at, and a gap in the numbering is logged by Find and skipped.
    for (std::size_t i = 1; i < rows; ++i) {
        const std::string idx = std::to_string(i);
        const PlayerCharacter* record = Find(idx);
        // An empty userdata means always available: nothing to unlock. An entry name that
        // names nothing could never record the unlock, so the row is left alone.
        if (!record || record->userdata.empty()) continue;
        if (!UserDataSource::CheckEntryName(record->userdata) || IsSet(record->userdata)) continue;
        // A row with an entry but no condition is not unlocked here.
        if (record->unlockcondition.empty()) continue;
        if (!UserDataSource::CheckEntryName(record->unlockcondition)) continue;
        if (UserDataSource::Read(record->unlockcondition) >= record->count) {
            unlocked.push_back(idx);
            // Marked at once, so that a later check finds the entry set and does not report the
            // character again.
            UserDataSource::Write(record->userdata, 1);
        }
    }
    return unlocked;
}

std::string PlayerCharacter::GetIconPath(std::string_view idx) {
    return Field(idx, &PlayerCharacter::iconpath);
}
std::string PlayerCharacter::GetName(std::string_view idx) {
    return Field(idx, &PlayerCharacter::name);
}
std::string PlayerCharacter::GetTemplatePath(std::string_view idx) {
    return Field(idx, &PlayerCharacter::path);
}
std::string PlayerCharacter::GetAniPrefix(std::string_view idx) {
    return Field(idx, &PlayerCharacter::aniprefix);
}

SpreadDictinaryTemplete<PlayerCharacter>& PlayerCharacterData::_playerCharacters() {
    static SpreadDictinaryTemplete<PlayerCharacter> index;
    return index;
}

} // namespace Dovr
