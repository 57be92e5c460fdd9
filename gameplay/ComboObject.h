#pragma once

#include "engine/core/Math.h"
#include "engine/scene/Component.h"

#include <cstdint>

namespace eng {
class Text;
}

// The combo number that pops up for an arrival: fades out over about a second of game time
// while it shrinks a point of its font size per frame (by its text's scale), then hides itself
// ready for the next use.
class ComboObject : public eng::Component {
public:
    eng::Ref<eng::Text> txt; // set on the template; the first text below when not

    void SetData(int score);
    eng::Routine BlurComboObject();

    void Awake() override;
    void OnEnable() override;

private:
    std::int32_t _originFontsize = 0;
    eng::Vector3 _originScale = eng::Vector3::one();
};
