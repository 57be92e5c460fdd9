#include "gameplay/ComboObject.h"

#include "engine/core/Time.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Text.h"

#include <algorithm>
#include <string>

void ComboObject::SetData(int score) {
    if (txt) txt->text = std::to_string(score);
}

eng::Routine ComboObject::BlurComboObject() {
    while (txt) {
        txt->color.a -= eng::Time::deltaTime();
        // With the game stood still the alpha never falls; a size of 0 or less cannot be drawn.
        txt->fontSize = std::max(1.0f, txt->fontSize - 1);
        if (txt->color.a < 0) {
            txt->fontSize = static_cast<float>(_originFontsize);
            txt->color = eng::Color::white();
            gameObject().SetActive(false);
            co_return;
        }
        co_await eng::NextFrame{};
    }
}

void ComboObject::Awake() {
    if (!txt) txt = gameObject().GetComponentInChildren<eng::Text>(true);
    if (txt) _originFontsize = static_cast<std::int32_t>(txt->fontSize);
}

void ComboObject::OnEnable() {
    StartRoutine(BlurComboObject());
}
