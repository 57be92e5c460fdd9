#pragma once

#include "engine/core/Math.h"
#include "engine/scene/Component.h"

// One ring group of an obstacle: hands the drawn ring state to its arcs.
class ObstacleParent : public eng::Component {
public:
    void SetChildInfo(bool dir, float speed, float size, eng::Color color, bool isThorn,
                      bool is2Layer);
};
