#include "ui/HudTemplates.h"

#include "engine/render/Camera.h"
#include "engine/render/PreparePicture.h"
#include "engine/render/Sprite.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Templates.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/SafeArea.h"
#include "engine/ui/Text.h"
#include "gameplay/EffectTemplates.h"
#include "gameplay/PopupTemplates.h"
#include "ui/FeverDialog.h"
#include "ui/HurryDialog.h"
#include "ui/LayoutKit.h"
#include "ui/PlayGameDialog.h"

#include <string>

namespace {
using eng::SceneObject;
using eng::Vector2;

using layout::kYellow;
constexpr eng::Color kOrange = {1.0f, 0.55f, 0.12f, 1};
constexpr float kMargin = 24;
// The fever overlay's backdrop covers the whole canvas.
constexpr const char* kFeverBackdrop = "UI/fever_bg";

// A rectangle pinned to `anchor` of its parent (0..1 each way, also its pivot), `offset` from it.
SceneObject* Pinned(SceneObject& parent, const char* name, Vector2 anchor, Vector2 size,
                    Vector2 offset) {
    auto* object = SceneObject::Create(name, &parent.transform());
    auto* rect = object->AddComponent<eng::RectTransform>();
    rect->anchorMin = rect->anchorMax = rect->pivot = anchor;
    rect->sizeDelta = size;
    rect->anchoredPosition = offset;
    return object;
}

// Pictures of the overlays never catch taps: the play field below must get them.
using layout::Picture;

// The overlays' texts are single bold lines, most of them of a string-table key.
eng::Text* Label(SceneObject& object, float fontSize, eng::Color color, const char* key = nullptr) {
    eng::Text* text = layout::Label(object, fontSize, color);
    text->wrap = false;
    if (key) layout::SetKey(object, key);
    return text;
}

SceneObject& SafeRoot(SceneObject& root) {
    auto* safe = SceneObject::Create("SafeArea", &root.transform());
    eng::RectTransform::StretchOver(*safe);
    safe->AddComponent<eng::SafeArea>();
    return *safe;
}

void BuildFeverGauge(SceneObject& top, PlayGameDialog& hud) {
    SceneObject* gauge = Pinned(top, "FeverGauge", {0, 1}, {160, 160}, {kMargin, -kMargin});
    Picture(*gauge, "UI/gauge_frame");
    auto* fill = SceneObject::Create("feverBar", &gauge->transform());
    eng::RectTransform::StretchOver(*fill);
    hud.feverBar = Picture(*fill, "UI/gauge_fill");
    hud.feverBar->type = eng::Image::Type::Filled;
    hud.feverBar->ringInnerRadius = 0.675f;
    hud.feverBar->fillAmount = 0;
    SceneObject* icon = Pinned(*gauge, "feverIcon", {0.5f, 0.5f}, {80, 80}, {});
    hud.feverIcon = Picture(*icon, "Ingame/ingame_feverbaroff_icon");
}

void BuildHud(SceneObject& root) {
    eng::RectTransform::StretchOver(root);
    auto* hud = root.AddComponent<PlayGameDialog>();
    hud->IsHaveCustomBackButton = true; // a backdrop would swallow the play field's taps
    SceneObject& safe = SafeRoot(root);

    BuildFeverGauge(safe, *hud);

    SceneObject* scoreLabel = Pinned(safe, "ScoreLabel", {0.5f, 1}, {300, 40}, {0, -kMargin});
    Label(*scoreLabel, 30, kYellow, "str.score")->alignment = eng::Text::Alignment::MiddleCenter;
    SceneObject* score = Pinned(safe, "scorePointText", {0.5f, 1}, {360, 110}, {0, -64});
    hud->scorePointText = Label(*score, 96, eng::Color::white());
    hud->scorePointText->alignment = eng::Text::Alignment::MiddleCenter;

    SceneObject* option = Pinned(safe, "BtnOption", {1, 1}, {96, 96}, {-kMargin, -kMargin});
    auto* optionButton = option->AddComponent<eng::Button>();
    optionButton->targetGraphic = option->AddComponent<eng::Image>();
    optionButton->targetGraphic->sprite = eng::Resources::Load<eng::Sprite>("UI/btn_pause");
    optionButton->onClick.Subscribe([hud] { hud->BtnOption(); }).AddTo(root);
    hud->pauseButton = optionButton;

    // The combo stays at the side, clear of the notices that come and go under the score.
    SceneObject* combo = Pinned(safe, "comboText", {1, 1}, {260, 64}, {-kMargin, -136});
    hud->comboText = Label(*combo, 52, eng::Color::white(), "str.combo");
    hud->comboText->alignment = eng::Text::Alignment::MiddleRight;
    combo->SetActive(false);

    // The pop-ups are centred on it: half the pop-up's width in from the margin keeps the widest
    // number on the screen.
    const Vector2 popup = PopupTemplates::ComboPopupSize;
    SceneObject* pops = Pinned(safe, "comboPos", {1, 1}, popup, {-kMargin - popup.x / 2, -260});
    pops->GetComponent<eng::RectTransform>()->pivot = {0.5f, 0.5f};
    hud->comboPos = &pops->transform();
    hud->comboTemplate = std::string(PopupTemplates::ComboPopup);

    // The fever overlay opens mid-run: its full-screen picture is made now, with the run's
    // first frame, rather than in the frame the fever starts.
    eng::PreparePicture(eng::Resources::Load<eng::Sprite>(kFeverBackdrop),
                        {eng::Camera::kCanvasWidth, eng::Camera::kCanvasHeight});
}

void BuildFever(SceneObject& root) {
    eng::RectTransform::StretchOver(root);
    auto* fever = root.AddComponent<FeverDialog>();
    fever->IsHaveCustomBackButton = true;
    auto* bg = SceneObject::Create("bg", &root.transform());
    eng::RectTransform::StretchOver(*bg);
    fever->bg = Picture(*bg, kFeverBackdrop);
    fever->SetBlurSpeed(0.5f); // a slow breath until the last 1.5 s
    SceneObject& safe = SafeRoot(root);
    // Low on the screen: the hurry warning may share the fever with it under the score.
    SceneObject* title = Pinned(safe, "FeverTitle", {0.5f, 0}, {600, 120}, {0, 24});
    Label(*title, 92, kOrange, "str.fever")->alignment = eng::Text::Alignment::MiddleCenter;
    fever->feverPos = &Pinned(safe, "feverPos", {0.5f, 0.5f}, {10, 10}, {})->transform();
    fever->feverTemplate = std::string(EffectTemplates::FeverAura);
}

void BuildHurry(SceneObject& root) {
    eng::RectTransform::StretchOver(root);
    auto* hurry = root.AddComponent<HurryDialog>();
    hurry->IsHaveCustomBackButton = true;
    SceneObject& safe = SafeRoot(root);
    SceneObject* clock = Pinned(safe, "clock", {0.5f, 0.5f}, {128, 128}, {-200, 340});
    Picture(*clock, "UI/clock");
    hurry->clock = &clock->transform();
    SceneObject* line = Pinned(safe, "HurryText", {0.5f, 0.5f}, {420, 90}, {70, 340});
    auto* text = Label(*line, 64, kYellow, "str.hurry");
    text->alignment = eng::Text::Alignment::MiddleCenter;
    // Yellow on the play field's yellow arcs: the navy rim keeps it readable.
    text->outlineWidth = 4;
    text->outlineColor = layout::kNavy;
    text->shrinkToFit = true;
}
} // namespace

void RegisterHudTemplates() {
    eng::Templates::Register("DialogPrefab/PlayGameDialog", BuildHud);
    eng::Templates::Register("DialogPrefab/FeverDialog", BuildFever);
    eng::Templates::Register("DialogPrefab/HurryDialog", BuildHurry);
}
