/*
 * Builds the pieces of a dialog by adding components to scene objects, the larger builders out of
 * the smaller ones. LabelledButton starts from PictureButton, which puts a Picture and a button on
 * a Box, and then hangs a second Box under it for the text. Builders that create an object parent
 * it at once and return it or its main component, so the caller can go on adjusting it.
 */
#include "ui/LayoutKit.h"

#include "engine/render/Sprite.h"
#include "engine/resources/Resources.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "ui/StringSetter.h"

#include <utility>

namespace layout {
using eng::SceneObject;
using eng::Vector2;

SceneObject* Box(SceneObject& parent, const std::string& name, Vector2 size, Vector2 at) {
    auto* object = SceneObject::Create(name, &parent.transform());
    object->AddComponent<eng::RectTransform>()->sizeDelta = size;
    object->transform().SetLocalPosition({at.x, at.y, 0});
    return object;
}

eng::Image* Picture(SceneObject& object, std::string_view path) {
    auto* image = object.AddComponent<eng::Image>();
    image->sprite = eng::Resources::Load<eng::Sprite>(path);
    image->raycastTarget = false;
    return image;
}

eng::Text* Label(SceneObject& object, float fontSize, eng::Color color, bool bold) {
    auto* text = object.AddComponent<eng::Text>();
    text->fontSize = fontSize;
    text->color = color;
    text->bold = bold;
    return text;
}

void SetKey(SceneObject& object, std::string key) {
    object.AddComponent<StringSetter>()->StringKey = std::move(key);
}

eng::Button* PictureButton(SceneObject& parent, const std::string& name, std::string_view picture,
                           Vector2 size, Vector2 at) {
    SceneObject* object = Box(parent, name, size, at);
    Picture(*object, picture);
    return object->AddComponent<eng::Button>();
}

eng::Button* LabelledButton(SceneObject& parent, const std::string& name, std::string_view picture,
                            std::string_view key, eng::Color labelColor, Vector2 size, Vector2 at) {
    eng::Button* button = PictureButton(parent, name, picture, size, at);
    // The label's measures scale with the button: one of 200 by 100 gets a 150 by 60 box raised by
    // 6, with text of size 36.
    SceneObject* label =
        Box(button->gameObject(), "label", {size.x * 0.75f, size.y * 0.6f}, {0, size.y * 0.06f});
    Label(*label, size.y * 0.36f, labelColor)->wrap = false;
    SetKey(*label, std::string(key));
    return button;
}

void OnClick(eng::Button& button, std::function<void()> handler) {
    // The subscription is tied to the button's object, so whatever the handler captures must stay
    // valid as long as that object lives.
    button.onClick.Subscribe(std::move(handler)).AddTo(button.gameObject());
}

SceneObject* Blocker(SceneObject& parent, const std::string& name, eng::Color color) {
    auto* object = SceneObject::Create(name, &parent.transform());
    // Stretched over the parent, so unlike Box it needs no size.
    eng::RectTransform::StretchOver(*object);
    object->AddComponent<eng::Image>()->color = color;
    auto* button = object->AddComponent<eng::Button>();
    button->interactable = false; // still catches the pointer, fires nothing
    return object;
}

} // namespace layout
