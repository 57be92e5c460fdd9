#pragma once

#include "engine/core/Math.h"
#include "engine/scene/Component.h"

// A family member that swims across the screen for 0.9 s, turns, swims back and hides itself.
class FamilySharkObject : public eng::Component {
public:
    static constexpr float MOVE_SPEED = 250; // units per second

    eng::Vector3 MoveDir; // a unit left or right vector, set by the owner

    eng::Routine MoveShark();

    void OnEnable() override;

private:
    float _timer = 0;
    bool _isReturn = false;
};
