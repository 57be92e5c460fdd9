// One table file, of any class (its "#table" line picks it), read as the game loads it: split,
// typed, copied into its class-wide index, then looked up the way a run reads it.
#include "FuzzSetup.h"
#include "data/Balance.h"
#include "data/Medal.h"
#include "data/PlayerCharacter.h"
#include "data/StringForUI.h"
#include "data/TableLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::Setup();
    const Dovr::TableReport ignore = [](const std::string&) {};
    if (auto table = Dovr::TableLoader::Parse(fuzzing::Text(data, size), "Fuzzed.tsv", ignore)) {
        table->Init();
        for (int score : {0, 1, 50, 1000, 2147483647}) {
            Dovr::Balance::GetObstacleState(score);
            Dovr::BalanceForHard::GetObstacleState(score);
            Dovr::Medal::GetDataByScore(score);
            Dovr::MedalForHard::GetDataByScore(score);
            Dovr::PlayerCharacter::CheckUnLockPlayer(score);
        }
        Dovr::LocalizedText::LoadTextFromKey("str.medal.gold");
    }
    Dovr::TableLoader::ClearForTests();
    return 0;
}
