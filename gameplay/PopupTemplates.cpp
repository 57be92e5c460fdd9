/*
 * Registers the builders for the combo pop-up and the three family sharks. A builder sizes the
 * root's rectangle, adds what it draws, and adds the component that runs it last.
 */
#include "gameplay/PopupTemplates.h"

#include "engine/render/PreparePicture.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Templates.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "gameplay/ComboObject.h"
#include "gameplay/FamilySharkObject.h"

#include <string>

void RegisterPopupTemplates() {
    eng::Templates::Register(std::string(PopupTemplates::ComboPopup), [](eng::SceneObject& root) {
        root.AddComponent<eng::RectTransform>()->sizeDelta = PopupTemplates::ComboPopupSize;
        auto* text = root.AddComponent<eng::Text>();
        text->fontSize = 84;
        text->bold = true;
        text->wrap = false;
        // 84 is the starting size: with wrapping off, a long number shrinks to stay on one line.
        text->shrinkToFit = true;
        text->color = eng::Color::white();
        root.AddComponent<ComboObject>()->txt = text;
    });
    for (const char* member : {"mum", "dad", "grandma"}) {
        // The name completes both keys: "mum" gives the template "Ingame/FamilyShark_mum" and the
        // picture "Character/family_mum". The builder captures its own copy of the string, as this
        // one ends with the loop pass.
        std::string picture = std::string("Character/family_") + member;
        eng::Templates::Register(std::string(PopupTemplates::FamilySharkPrefix) + member,
                                 [picture](eng::SceneObject& root) {
                                     // One size serves the rectangle and the prepared texture, so
                                     // the two must change together.
                                     constexpr eng::Vector2 kSize{160, 100};
                                     root.AddComponent<eng::RectTransform>()->sizeDelta = kSize;
                                     auto* image = root.AddComponent<eng::Image>();
                                     image->sprite = eng::Resources::Load<eng::Sprite>(picture);
                                     // Built hidden with its screen and shown mid-run: its texture
                                     // is made now.
                                     eng::PreparePicture(image->sprite, kSize);
                                     image->raycastTarget = false;
                                     root.AddComponent<FamilySharkObject>();
                                 });
    }
}
