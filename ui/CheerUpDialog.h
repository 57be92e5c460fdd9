#pragma once

#include "ui/UIDialog.h"

// The run's cheering family: each child is a family shark (named after its line's key without
// "str.", with a bubble as its first child) that swims in as the score passes multiples of
// "familyshark_appearance_interval". It lies over the play field for the whole run without
// catching taps, and turns the back key into the in-game options.
class CheerUpDialog : public UIDialog {
public:
    void Start() override;
    void DoBackButton() override;
    void SetFamilyShakrAppearance();

    int curSharkTurn() const { return _curSharkTurn; }

private:
    void FillBubbles();
    void OnScore(double score);

    int _curSharkTurn = 0;
    int _preSharkTurn = -1;
};
