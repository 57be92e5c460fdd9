#pragma once

#include "ui/UIDialog.h"

namespace eng {
class Image;
}

// The loading spinner: one shared panel, up while any Show() is not yet matched by a Hide().
// It turns on real time, so it keeps turning while the game stands still, and never answers
// the back key.
class LoadingPanel : public UIDialog {
public:
    static constexpr float ROTATION_SPEED = 200; // degrees per second

    static void Show();
    static void Hide();
    static LoadingPanel* Current() { return sPanel.get(); }

    eng::Ref<eng::Image> Procceed;

    int stackCount() const { return _stackCount; }

    void Start() override {}
    void Update() override;

private:
    static inline eng::Ref<LoadingPanel> sPanel;
    int _stackCount = 0;
};
