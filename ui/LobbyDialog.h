#pragma once

#include "ui/UIDialog.h"

namespace eng {
class Button;
class Image;
class PageCarousel;
class SceneObject;
class Text;
class Transform;
} // namespace eng

// The title screen between runs: the character carousel, normal and crazy runs, the options
// and the cloud restore. Closing it is what starts the run. The back key asks to quit.
class LobbyDialog : public UIDialog {
public:
    eng::Ref<eng::Button> gameCenterBtn; // may be absent
    eng::Ref<eng::Image> logoSprite;
    eng::Ref<eng::SceneObject> crazyModeDarkBtn; // may be absent; covers the locked mode
    eng::Ref<eng::PageCarousel> scrollSnap;      // page index = character identifier
    eng::Ref<eng::Transform> scrollContents;     // page i is character i; its first child locks it
    eng::Ref<eng::SceneObject> permission;
    eng::Ref<eng::Text> bestScoreTxt; // may be absent; the best of the mode last played

    void Awake() override;
    void Start() override;
    void DoBackButton() override;

    void OnBtnPlayGame();
    void OnBtnPlayHell();
    void OnBtnOption();
    void OnBtnGameCenter();
    void OnBtnCloud();
    void BtnLockedStage();
    void PermissionButtonHandler();

    void RefreshTitleLogo();
    void CheckUnlockCharacters();
    void CheckPermission();
    // Runs whenever the carousel settles on a page.
    void GetCurrentCharacter();
    void OnShowGameCenter(bool tryLogin);

private:
    void FollowUnlocks();
    void ShowCurrentCharacter();
    void StartRun(bool hellMode);
    void UncoverCrazyMode();
    void ShowBestScore();
};
