#pragma once

#include "engine/core/Math.h"
#include "engine/routine/Routine.h"
#include "engine/scene/Component.h"

// Keeps the player at a fixed place on screen by moving the world container, softly, with
// the frame time squared; during a fever the view centres on the player.
class CameraControl : public eng::Component {
public:
    // The container position the view glides to for a player at `playerLocal`.
    static eng::Vector3 FollowTarget(eng::Vector3 playerLocal, bool isFever, bool feverPreEnd);
    // How far the container goes towards its target in a frame of `dt` seconds.
    static float FollowFactor(float dt, bool isFever);

    void Start() override;

private:
    eng::Routine Follow();
};
