#pragma once

#include "engine/routine/Routine.h"
#include "engine/scene/Transform.h"
#include "ui/UIDialog.h"

// The hurry warning: a clock that swings back and forth, turning every tenth of a second. It
// never answers the back key. Kept and opened again at each warning: every opening starts the
// swing from where the template put the clock.
class HurryDialog : public UIDialog {
public:
    static constexpr float SWING_SPEED = 400; // degrees per second
    static constexpr float SWING_PERIOD = 0.1f;

    eng::Ref<eng::Transform> clock; // may be absent

    void Start() override;
    eng::Routine Swing();

    int rotationDir() const { return _rotationDir; }

private:
    int _rotationDir = 1;
    float _timer = 0;
    bool _made = false;
    float _madeRotation = 0; // the clock's, read at the first opening
};
