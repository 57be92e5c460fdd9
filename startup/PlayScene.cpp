#include "startup/PlayScene.h"

#include "engine/render/Camera.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "gameplay/CameraControl.h"
#include "gameplay/CharacterTemplates.h"
#include "gameplay/EffectTemplates.h"
#include "gameplay/FeverGauge.h"
#include "gameplay/ObstacleControl.h"
#include "gameplay/PlayFieldTemplates.h"
#include "gameplay/PlayGameStaticData.h"
#include "gameplay/PlayerControl.h"
#include "gameplay/PopupTemplates.h"
#include "startup/InitializeScene.h"
#include "startup/ScreenPilot.h"
#include "storage/UserDataManager.h"
#include "ui/DialogTemplates.h"
#include "ui/HudTemplates.h"
#include "ui/LobbyTemplates.h"
#include "ui/NoticeTemplates.h"
#include "ui/ResultTemplates.h"
#include "ui/RunScreenFlow.h"

#include <string>

namespace {
using namespace eng;

struct Autoplay {
    bool enabled = false;
    float skill = 1;
    ScreenPilot::Mode mode = ScreenPilot::Mode::Either;
};
Autoplay& AutoplaySettings() {
    static Autoplay settings;
    return settings;
}

Canvas* MakeCanvas(const char* name, int order) {
    auto* o = SceneObject::Create(name);
    eng::RectTransform::StretchOver(*o);
    auto* canvas = o->AddComponent<Canvas>();
    canvas->sortingOrder = order;
    return canvas;
}

// A screen marker at a point of the 720 x 1280 canvas.
Transform* Marker(const char* name, Transform* canvas, Vector2 at) {
    auto* o = SceneObject::Create(name, canvas);
    auto* rect = o->AddComponent<RectTransform>();
    rect->anchorMin = rect->anchorMax = {0, 0};
    rect->sizeDelta = {0, 0};
    rect->anchoredPosition = at;
    return &o->transform();
}

void Build() {
    UserDataManager::instance(); // tables first: every lookup comes after them
    RegisterCharacterTemplates();
    RegisterPlayFieldTemplates();
    RegisterEffectTemplates();
    RegisterPopupTemplates();
    RegisterDialogFrameworkTemplates();
    RegisterHudTemplates();
    RegisterResultTemplates();
    RegisterNoticeTemplates();
    RegisterLobbyTemplates();

    SceneObject::Create("Main Camera")->AddComponent<Camera>();
    // The registry comes first: the player controller reads it when it is created.
    auto* registry = SceneObject::Create("PlayGameStaticData")->AddComponent<PlayGameStaticData>();

    Transform* canvas = &MakeCanvas("Canvas", 0)->transform();
    auto* background = SceneObject::Create("Background", canvas);
    eng::RectTransform::StretchOver(*background);
    background->AddComponent<Image>()->sprite = Resources::Load<Sprite>("Ingame/bg_patten01");
    registry->background = background->GetComponent<Image>();
    // The field wakes when the run's HUD first shows it: the character, the mode's countdown
    // and the course are then the ones chosen in the lobby, not those of the previous visit.
    auto* field = SceneObject::Create("PlayField", canvas);
    field->SetActive(false);
    eng::RectTransform::StretchOver(*field);
    field->AddComponent<Button>()->pressedColor =
        Color::white(); // the whole field is the touch panel
    auto* world = SceneObject::Create("World", &field->transform());
    world->AddComponent<RectTransform>()->sizeDelta = {0, 0};
    registry->_WroldTransform = &world->transform();
    registry->feverPos = Marker("feverPos", canvas, {96, 1184});
    registry->startPos = Marker("startPos", canvas, {360, 270});
    registry->midPos = Marker("midPos", canvas, {360, 240});

    auto* course = field->AddComponent<ObstacleControl>();
    course->obstacleTemplate = std::string(PlayFieldTemplates::Obstacle);
    course->_pathCircleTemplate = std::string(PlayFieldTemplates::PathDot);
    registry->_ObstacleControl = course;
    registry->_PlayerControl = field->AddComponent<PlayerControl>();
    // On an object of its own: the tutorial hold switches the play field off.
    if (AutoplaySettings().enabled)
        ScreenPilot::CreateBot(AutoplaySettings().skill, AutoplaySettings().mode);

    registry->effectCanvas = &MakeCanvas("EffectCanvas", 20)->transform();
    MakeCanvas("TopCanvas", 10);
    // With the field: it follows the character the field makes when it wakes.
    SceneObject::Create("CameraControl", &field->transform())->AddComponent<CameraControl>();
    // Not with the field: the gauge runs from the HUD's opening, the tutorial included.
    registry->_FeverGauge = SceneObject::Create("FeverGauge")->AddComponent<FeverGauge>();
    SceneObject::Create("RunScreenFlow")->AddComponent<RunScreenFlow>();

    // Last: its steps open dialogs on the canvases above.
    SceneObject::Create("InitializeScene")->AddComponent<InitializeScene>();
}
} // namespace

void PlayScene::Register() {
    World::RegisterScene(std::string(Name), Build);
}

void PlayScene::SetAutoplay(bool enabled, float skill, ScreenPilot::Mode mode) {
    AutoplaySettings() = {enabled, skill, mode};
}
