#pragma once

#include "engine/routine/Routine.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Image.h"
#include "ui/UIDialog.h"

#include <string>

class FeverGauge;

// The fever overlay: a background that flashes faster as the spell runs out, over the fever
// effect. It never answers the back key. Kept and opened again at each fever: every opening
// starts from the background, the pace and the effect its template made.
class FeverDialog : public UIDialog {
public:
    eng::Ref<eng::Image> bg;
    std::string feverTemplate; // may be empty
    eng::Transform* feverPos = nullptr;
    // Set by the opener right after creation: the spell's time left is the gauge's. Without
    // one the background keeps its resting pace.
    eng::Ref<FeverGauge> gauge;

    void Start() override;
    eng::Routine BlurBg();

    float blurSpeed() const { return _blurSpeed; }
    void SetBlurSpeed(float speed) { _blurSpeed = speed; }

private:
    float _blurSpeed = 0;
    // What the template made, read at the first opening.
    bool _made = false;
    float _madeBlurSpeed = 0;
    eng::Color _madeColor;
    eng::Ref<eng::SceneObject> _aura;
};
