#include "ui/DialogTemplates.h"

#include "engine/render/Sprite.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Templates.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "ui/LayoutKit.h"
#include "ui/LoadingPanel.h"
#include "ui/OnBtnClose.h"

namespace {
constexpr eng::Color kSpinnerTint = {1.0f, 0.78f, 0.3f, 1}; // the warm accent of the art

// A full-rectangle dim layer whose button catches taps; `closes` makes a tap close the dialog.
void DimLayer(eng::SceneObject& object, bool closes) {
    eng::RectTransform::StretchOver(object);
    object.AddComponent<eng::Image>()->color = layout::kDim;
    auto* button = object.AddComponent<eng::Button>();
    button->pressedColor = eng::Color::white(); // a tap on the dim layer shows no press
    if (closes) {
        object.AddComponent<OnBtnClose>()->CloseButton = button;
    } else {
        button->interactable = false;
    }
}

void BuildSpinner(eng::SceneObject& root) {
    eng::RectTransform::StretchOver(root);
    auto* panel = root.AddComponent<LoadingPanel>();
    panel->IsHaveCustomBackButton = true;
    DimLayer(*eng::SceneObject::Create("bg_block", &root.transform()), false);

    auto* spinner = eng::SceneObject::Create("Procceed", &root.transform());
    auto* rect = spinner->AddComponent<eng::RectTransform>();
    rect->sizeDelta = {120, 120};
    auto* image = spinner->AddComponent<eng::Image>();
    if (auto picture = eng::Resources::TryLoad<eng::Sprite>("UI/spinner")) {
        image->sprite = std::move(picture);
    } else {
        // An open ring shows the turn without a picture.
        image->color = kSpinnerTint;
        image->type = eng::Image::Type::Filled;
        image->fillAmount = 0.75f;
        image->ringInnerRadius = 0.7f;
    }
    panel->Procceed = image;

    // A wait of up to half a minute (the first sign-in) reads better with words under the turn.
    eng::SceneObject* caption = layout::Box(root, "Caption", {480, 56}, {0, -110});
    eng::Text* text = layout::Label(*caption, 30, layout::kPaleBlue);
    text->alignment = eng::Text::Alignment::MiddleCenter;
    text->shrinkToFit = true;
    layout::SetKey(*caption, "str.loading");
}
} // namespace

void RegisterDialogFrameworkTemplates() {
    eng::Templates::Register("DialogPrefab/bg_backBtn",
                             [](eng::SceneObject& root) { DimLayer(root, true); });
    eng::Templates::Register("DialogPrefab/LoadingPanel", BuildSpinner);
}
