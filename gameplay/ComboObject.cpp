#include "gameplay/ComboObject.h"

#include "engine/core/Time.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Text.h"

#include <algorithm>
#include <string>

void ComboObject::SetData(int score) {
    if (txt) txt->text = std::to_string(score);
}

// The size falls by scale, not by font size: the text keeps its content and font size for the
// whole fade, so it is laid out once per number rather than once per frame.
eng::Routine ComboObject::BlurComboObject() {
    const float origin = std::max(1.0f, static_cast<float>(_originFontsize));
    float shown = origin;
    while (txt) {
        txt->color.a -= eng::Time::deltaTime();
        // With the game stood still the alpha never falls; a size of 0 or less cannot be drawn.
        shown = std::max(1.0f, shown - 1);
        txt->transform().SetLocalScale(_originScale * (shown / origin));
        if (txt->color.a < 0) {
            txt->transform().SetLocalScale(_originScale);
            txt->color = eng::Color::white();
            gameObject().SetActive(false);
            co_return;
        }
        co_await eng::NextFrame{};
    }
}

void ComboObject::Awake() {
    if (!txt) txt = gameObject().GetComponentInChildren<eng::Text>(true);
    if (!txt) return;
    _originFontsize = static_cast<std::int32_t>(txt->fontSize);
    _originScale = txt->transform().localScale();
}

void ComboObject::OnEnable() {
    StartRoutine(BlurComboObject());
}
