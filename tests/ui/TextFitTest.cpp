#include "DialogShotFixture.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "gameplay/ComboObject.h"
#include "gameplay/EffectTemplates.h"
#include "gameplay/PopupTemplates.h"
#include "ui/HudTemplates.h"
#include "ui/PlayGameDialog.h"
#include "ui/PlayerUnlockDialog.h"
#include "ui/ResultDialog.h"
#include "ui/ResultTemplates.h"
#include "ui/ReviewDialog.h"
#include "ui/ReviveDialog.h"
#include "ui/UIDialogManager.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>

using namespace eng;

namespace {
using dialogshots::CanvasRect;
using dialogshots::Describe;
using dialogshots::Inside;

class TextFit : public dialogshots::DialogShotTest {
protected:
    void RegisterTemplates() override {
        RegisterEffectTemplates();
        RegisterPopupTemplates();
        RegisterHudTemplates();
        RegisterResultTemplates();
    }
    static UIDialogManager& Manager() { return *UIDialogManager::instance(); }
};
} // namespace

// Each medal's speech, in both languages, at the score that earns it: the bubble grows with its
// text but stays inside the panel, and a speech longer than the room shrinks into the bubble.
TEST_F(TextFit, EveryMedalSpeechFitsItsBubbleInsideThePanel) {
    struct Band {
        int score;
        const char* medal;
    };
    const Band bands[] = {{10, "bronze"},    {30, "silver"},   {60, "gold"},
                          {100, "platinum"}, {200, "diamond"}, {350, "crown"}};
    for (int language : {0, 1}) {
        for (const Band& band : bands) {
            Begin(language);
            auto* result = Manager().CreateDialog<ResultDialog>();
            ASSERT_NE(result, nullptr);
            result->SetData(band.score);
            // A shark unlocked by the score opens over the result: put it away to see the result.
            while (Manager().GetLastDialog() != result)
                Manager().CloseDialog(Manager().GetLastDialog());
            Frames(12); // the medal's twinkles out
            const std::string shot = std::string("ResultDialog_") + band.medal;
            ASSERT_TRUE(result->bubble->gameObject().activeSelf()) << shot;
            const SceneObject& panel = result->bubble->transform().parent()->gameObject();
            EXPECT_TRUE(Inside(CanvasRect(result->bubble->gameObject()), CanvasRect(panel)))
                << shot << language << ": bubble "
                << Describe(CanvasRect(result->bubble->gameObject())) << " panel "
                << Describe(CanvasRect(panel));
            Shoot(*result, shot, language);
        }
    }
}

// The other result-side dialogs' texts, every one of a string-table key, in both languages.
TEST_F(TextFit, ReviveUnlockAndRatingTextsFitTheirRectangles) {
    for (int language : {0, 1}) {
        Begin(language);
        Shoot(*Manager().CreateDialog<ReviveDialog>(), "ReviveDialog", language);
        Begin(language);
        auto* unlock = Manager().CreateDialog<PlayerUnlockDialog>();
        ASSERT_NE(unlock, nullptr);
        for (const char* shark : {"1", "2", "3", "4"}) {
            unlock->SetData(shark);
            Frames(2);
            ExpectTextsFit(*unlock, std::string("PlayerUnlockDialog_") + shark);
        }
        Shoot(*unlock, "PlayerUnlockDialog", language);
        Begin(language);
        auto* review = Manager().CreateDialog<ReviewDialog>();
        ASSERT_NE(review, nullptr);
        Frames(2);
        Shoot(*review, "ReviewDialog", language);
    }
}

// Combo numbers up to four digits stay inside their pop-up, and the pop-up on the screen.
TEST_F(TextFit, ComboNumbersStayInsideThePopupAndOnTheScreen) {
    Begin(0);
    auto* hud = Manager().CreateDialog<PlayGameDialog>();
    ASSERT_NE(hud, nullptr);
    Frames(2);
    auto* combo = hud->comboPos->gameObject().GetComponentInChildren<ComboObject>(true);
    ASSERT_NE(combo, nullptr);
    combo->gameObject().SetActive(true);
    const Rect screen = CanvasRect(hud->gameObject());
    for (int number : {1, 9, 10, 55, 99, 100, 555, 999, 1000, 9999}) {
        combo->SetData(number);
        Frames(1);
        ExpectTextFits(*combo->txt, "combo " + std::to_string(number));
        EXPECT_TRUE(Inside(CanvasRect(combo->gameObject()), screen))
            << number << ": " << Describe(CanvasRect(combo->gameObject())) << " screen "
            << Describe(screen);
    }
}
