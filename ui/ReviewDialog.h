#pragma once

#include "ui/UIDialog.h"

// Asks for a rating in the app store. The answer is kept in IsConfirmReiviewDialog:
// 1 rated or declined for good, 2 remind me on a later day.
class ReviewDialog : public UIDialog {
public:
    void BtnConfirm();
    void BtnCancel();
    void BtnLater();
    void DoBackButton() override;
};
