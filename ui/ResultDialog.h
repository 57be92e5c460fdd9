#pragma once

#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "ui/UIDialog.h"

#include <string>
#include <string_view>

// The end of a run: medal, score and the mode's best, unlocks, score milestones, and the way
// to the next run (with an occasional rating prompt) or back to the lobby.
class ResultDialog : public UIDialog {
public:
    eng::Ref<eng::Text> currentScore; // may be absent
    eng::Ref<eng::Text> bestScore;    // may be absent
    eng::Ref<eng::SceneObject> medalPos;
    eng::Ref<eng::Image> newIcon; // may be absent; shown on a new best only
    eng::Ref<eng::Text> speech;   // may be absent
    eng::Ref<eng::Image> bubble;
    std::string medalTemplate; // template path; its root carries the medal's image

    void Start() override;
    // Called by the opener right after creation, before the dialog is first shown.
    void SetData(int score);

    void OnBtnRetry();
    void OnBtnHome();
    void DoBackButton() override;

    void CheckScore(int score);
    void ProceedScoreFunnel(int score);
    void CheckCharacters(int score);
    void UnLockCrazyMode(int score);
    void CreateReviewDialog();

    // `format` with every "{0}" replaced by `grade` in its shortest text form; other braces
    // are plain text.
    static std::string SpeechText(std::string_view format, float grade);

    const std::string& medalPath() const { return _medalPath; }
    float userGrade() const { return _userGrade; }

private:
    void ShowMedal();
    void ShowSpeech();
    void ReloadForRetry();

    std::string _medalPath;
    float _userGrade = 0;
    std::string _speechMessage;
};
