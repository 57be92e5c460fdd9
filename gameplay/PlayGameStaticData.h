#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Transform.h"

namespace eng {
class Image;
}
class FeverGauge;
class PlayerControl;
class ObstacleControl;

// The play scene's registry: how the pieces of the play field find each other and the
// screen markers. Its fields are set when the scene is built.
class PlayGameStaticData : public eng::Component {
public:
    static inline PlayGameStaticData* StaticData = nullptr;

    eng::Transform* _WroldTransform = nullptr;
    PlayerControl* _PlayerControl = nullptr;
    ObstacleControl* _ObstacleControl = nullptr;
    FeverGauge* _FeverGauge = nullptr;
    eng::Image* background = nullptr;       // the full-screen pattern behind the play field
    eng::Transform* effectCanvas = nullptr; // where pooled effects wait and play
    eng::Transform* feverPos = nullptr;
    eng::Transform* startPos = nullptr;
    eng::Transform* midPos = nullptr;

    void Awake() override { StaticData = this; }
    void OnDestroy() override {
        if (StaticData == this) StaticData = nullptr;
    }
};
