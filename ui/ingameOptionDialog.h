#pragma once

#include "ui/UIDialog.h"

namespace eng {
class Image;
}

// The pause during a run: the three switches, resume and home. The run stands still while it
// is open; its openers resume the run when it closes, however it closes.
class ingameOptionDialog : public UIDialog {
public:
    eng::Ref<eng::Image> bgmBtn, sfxBtn, vibrateBtn; // each may be absent

    void Start() override;

    void BtnBgm();
    void BtnSfx();
    void BtnVibrate();
    void BtnHome();
    void BtnRetry();

    void Refresh();
    void RefreshBgmBtn();
    void RefreshSfxBtn();
    void RefreshVibrateBtn();
};
