#include "LobbyFixture.h"
#include "engine/ui/Text.h"
#include "ui/LobbyDialog.h"

#include <string>

namespace {
using Type = UserDataManager::UserDataType;

// The entries' names are crossed: BestScoreInCrazyMode holds the normal best, BestScore the
// crazy one. Showing the other mode's best is the fault these cases would catch.
TEST_F(LobbyTest, TheLobbyShowsTheBestOfTheModeLastPlayed) {
    struct Case {
        double language;
        bool crazyLastPlayed;
        double crazyOpen;
        const char* shown;
    };
    const Case cases[] = {
        {0, false, 1, "Best 120"},      {0, true, 1, "Best 45"},
        {0, true, 0, "Best 120"}, // a locked mode is not the one shown
        {1, false, 1, "최고 기록 120"}, {1, true, 1, "최고 기록 45"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        Set(Type::Language, c.language);
        Set(Type::IsOpenCrazyMode, c.crazyOpen);
        Set(Type::BestScoreInCrazyMode, 120);
        Set(Type::BestScore, 45);
        UserDataManager::instance()->IsHellMode = c.crazyLastPlayed;
        LobbyDialog* lobby = OpenLobby();
        ASSERT_NE(lobby, nullptr);
        ASSERT_TRUE(lobby->bestScoreTxt);
        EXPECT_EQ(lobby->bestScoreTxt->text, c.shown);
        manager().CloseDialog(lobby);
        Frame();
    }
    UserDataManager::instance()->IsHellMode = false;
}

TEST_F(LobbyTest, TheBestShownFollowsItsEntry) {
    Set(Type::BestScoreInCrazyMode, 7);
    UserDataManager::instance()->IsHellMode = false;
    LobbyDialog* lobby = OpenLobby();
    ASSERT_NE(lobby, nullptr);
    Set(Type::BestScoreInCrazyMode, 300); // a restore, say
    EXPECT_EQ(lobby->bestScoreTxt->text, "Best 300");
    Set(Type::Language, 1);
    EXPECT_EQ(lobby->bestScoreTxt->text, "최고 기록 300");
}
} // namespace
