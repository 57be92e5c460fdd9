/*
 * Checks how characters are unlocked from stored play counts and how their fields are looked up by
 * identifier. Each test installs its own rows with AddCharacters, sets entries in the fake user
 * data and calls the static functions, which read both. CheckUnLockPlayer also writes the unlock
 * flags back, so the order of calls within a test matters. Data faults are expected to show up as
 * a locked or empty result plus a logged line.
 */
#include "data/PlayerCharacter.h"

#include "TableFixture.h"

using Dovr::PlayerCharacter;
using eng::LogCapture;

namespace {
void AddCharacters(std::vector<PlayerCharacter> rows) {
    Dovr::PlayerCharacterData table;
    table.playerCharacters = std::move(rows);
    table.Init();
}

// The identifier is worked into the paths, prefix and name, so a lookup that returns the wrong row
// or field gives a visibly different string. The values are positional and must follow the member
// order of PlayerCharacter.
PlayerCharacter Character(std::string uid, std::string userdata, std::string condition, int count) {
    return {uid,   "Character/shark_" + uid, userdata,         "ani" + uid, condition,
            count, "Character/icon_" + uid,  "str.char." + uid};
}

class Characters : public data_tests::TableTest {
protected:
    // Stands in for the stored entries: tests set and inspect values, and reads counts the lookups
    // made.
    data_tests::FakeUserData user;
};
} // namespace

TEST_F(Characters, UnlocksMetConditionsOnceInAscendingOrder) {
    // Each row tries one case against the values below: 1 meets its count exactly (100), 2 exceeds
    // it (5 against 3), 3 is one short (9 against 10), and 4 has no condition.
    AddCharacters({Character("0", "", "", 0), Character("1", "Skin1", "BestScoreInCrazyMode", 100),
                   Character("2", "Skin2", "ReviveCount", 3),
                   Character("3", "Skin3", "BestScoreCount", 10), Character("4", "Skin4", "", 0)});
    user.values = {{"BestScoreInCrazyMode", 100}, {"ReviveCount", 5}, {"BestScoreCount", 9}};

    EXPECT_EQ(PlayerCharacter::CheckUnLockPlayer(0), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(user.values["Skin1"], 1);
    EXPECT_EQ(user.values["Skin2"], 1);
    EXPECT_FALSE(user.values.contains("Skin3"));
    EXPECT_FALSE(user.values.contains("Skin4")); // no condition: never unlocked by play

    // The flags written by the first call keep 1 and 2 from being reported again. Raising the
    // score to 10 then releases 3 alone.
    EXPECT_TRUE(PlayerCharacter::CheckUnLockPlayer(0).empty());
    user.values["BestScoreCount"] = 10;
    EXPECT_EQ(PlayerCharacter::CheckUnLockPlayer(0), (std::vector<std::string>{"3"}));
}

TEST_F(Characters, AStoredFlagBelowOneStillCountsAsLockedForTheCheck) {
    AddCharacters({Character("0", "", "", 0), Character("1", "Skin1", "ReviveCount", 1)});
    user.values = {{"Skin1", 0.5}, {"ReviveCount", 1}};
    // Truncated to 0 the flag is unset, so the check unlocks; the lobby already shows it (> 0).
    EXPECT_TRUE(PlayerCharacter::IsChacracterUnlock("1"));
    EXPECT_EQ(PlayerCharacter::CheckUnLockPlayer(0), (std::vector<std::string>{"1"}));
}

TEST_F(Characters, ASingleCharacterTableUnlocksNothingAndReadsNothing) {
    // The row has an unlock entry and a count of 0 that is met by nothing played, so the empty
    // result comes from the table having one row, not from an unmet condition.
    AddCharacters({Character("0", "Skin1", "ReviveCount", 0)});
    EXPECT_TRUE(PlayerCharacter::CheckUnLockPlayer(0).empty());
    EXPECT_EQ(user.reads, 0);
}

TEST_F(Characters, AlwaysAvailableRowsAreSkippedWithoutLookingUpAnEmptyEntry) {
    // Row 1 has a condition that a count of 0 would meet but no unlock entry. It has to be skipped
    // before any read, since a read would raise the counter and an empty key could log.
    AddCharacters({Character("0", "", "", 0), Character("1", "", "ReviveCount", 0)});
    LogCapture log;
    EXPECT_TRUE(PlayerCharacter::CheckUnLockPlayer(0).empty());
    // The message after << is evaluated only when the check fails, and then there is a first line
    // to show.
    EXPECT_TRUE(log.Lines().empty()) << log.Lines()[0].text;
    EXPECT_EQ(user.reads, 0);
}

TEST_F(Characters, UnlockStateFollowsTheUnlockEntry) {
    AddCharacters({Character("0", "", "", 0), Character("1", "Skin1", "ReviveCount", 1)});
    // Only another character's flag is set at first, so row 1 must read its own entry and treat
    // the absent one as locked.
    user.values = {{"Skin2", 1}};
    EXPECT_TRUE(PlayerCharacter::IsChacracterUnlock("0"));
    EXPECT_FALSE(PlayerCharacter::IsChacracterUnlock("1"));
    user.values["Skin1"] = 1;
    EXPECT_TRUE(PlayerCharacter::IsChacracterUnlock("1"));
}

TEST_F(Characters, DataFaultsReadAsLockedOrEmptyAndAreLogged) {
    // Row 1 is a known character with an unknown unlock entry, while 7 is no character at all, so
    // the two faults are told apart by their log lines.
    AddCharacters({Character("0", "", "", 0), Character("1", "Skin9", "Nothing", 0)});
    LogCapture log;
    EXPECT_FALSE(PlayerCharacter::IsChacracterUnlock("7"));
    EXPECT_EQ(PlayerCharacter::GetTemplatePath("7"), "");
    // Two lookups of 7, one line each.
    EXPECT_EQ(log.Count("####> Unknown character: \"7\"", eng::Log::Level::Error), 2);

    EXPECT_FALSE(PlayerCharacter::IsChacracterUnlock("1"));
    EXPECT_TRUE(PlayerCharacter::CheckUnLockPlayer(0).empty());
    EXPECT_GE(log.Count("####> Unknown user data entry: \"Skin9\""), 1);
    // A failed read must not create the entry, and the check must not have written a flag under
    // it.
    EXPECT_FALSE(user.values.contains("Skin9"));
}

TEST_F(Characters, FieldLookupsByIdentifier) {
    AddCharacters({Character("0", "", "", 0), Character("1", "Skin1", "ReviveCount", 1)});
    EXPECT_EQ(PlayerCharacter::GetTemplatePath("1"), "Character/shark_1");
    EXPECT_EQ(PlayerCharacter::GetAniPrefix("1"), "ani1");
    EXPECT_EQ(PlayerCharacter::GetIconPath("1"), "Character/icon_1");
    EXPECT_EQ(PlayerCharacter::GetName("1"), "str.char.1");
}
