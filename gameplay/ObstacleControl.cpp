#include "gameplay/ObstacleControl.h"

#include "data/ResourceUtils.h"
#include "data/Setting.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/render/Camera.h"
#include "engine/scene/SceneObject.h"
#include "gameplay/ObstacleObject.h"
#include "gameplay/PathDotCuller.h"
#include "gameplay/PlayGameStaticData.h"
#include "gameplay/PlayerControl.h"
#include "storage/UserDataManager.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {
constexpr std::array<ObstacleControl::Palette, 3> kPalettes{{
    {"#00305e", "#ffb600", "#005aff", ""},
    {"#005cd6", "#ba4694", "#ffb600", ""},
    {"#8d4694", "#ff9f00", "#0089d9", "Ingame/bg_patten02"},
}};
constexpr std::string_view kCrazyPattern = "Ingame/bg_patten_crazy";
constexpr int kMostSideways = 200; // the widest sideways draw between obstacles, either way

eng::Transform* WorldContainer() {
    auto* registry = PlayGameStaticData::StaticData;
    return registry ? registry->_WroldTransform : nullptr;
}
} // namespace

ObstacleControl::Palette ObstacleControl::PaletteFor(int draw, bool hellMode) {
    if (hellMode)
        return {kPalettes[0].background, kPalettes[0].inner, kPalettes[0].outer, kCrazyPattern};
    return kPalettes[static_cast<std::size_t>(std::clamp(draw, 0, 2))];
}

std::array<std::string_view, 2> ObstacleControl::Patterns() {
    return {kPalettes[2].pattern, kCrazyPattern};
}

eng::Vector3 ObstacleControl::NextPosition(eng::Vector3 before, int a, float k, float g) {
    return {before.x + static_cast<float>(a) * k * 1.1f, before.y + g * k * 1.1f, before.z};
}

void ObstacleControl::Awake() {
    _posGenBefore = transform().localPosition();
}

void ObstacleControl::Start() {
    eng::SceneObject* cameraObject = eng::SceneObject::Find("Main Camera");
    if (!cameraObject) eng::Log::Error("####> ObstacleControl: the scene has no \"Main Camera\"");
    if (auto* camera = cameraObject ? cameraObject->GetComponent<eng::Camera>() : nullptr)
        ApplyPalette(*camera, eng::Random::Range(0, 3));
    for (std::string_view picture : ObstacleObject::kPictures)
        _pictures.push_back(Dovr::ResourceUtils::ChangeSprite(picture));
    // The dots of every path the course can hold at once (one between each two obstacles laid
    // and not yet retired), each as long as the widest step: no frame of the run makes one.
    const float gap = Dovr::SettingData::GetValue("Gap_Between_Obstacles");
    const float widest = 1.1f * std::hypot(static_cast<float>(kMostSideways), gap);
    if (PathDotCuller* dots = PathDots())
        dots->Reserve(_pathCircleTemplate, (2 * MaxCountForGenerate - 1 + MaxCountForRemove) *
                                               PathDotCuller::MostDotsAlong(widest));
    CreateObstacle();
}

void ObstacleControl::ApplyPalette(eng::Camera& camera, int draw) {
    const Palette palette = PaletteFor(draw, UserDataManager::instance()->IsHellMode);
    if (!palette.pattern.empty()) {
        auto* registry = PlayGameStaticData::StaticData;
        Dovr::ResourceUtils::ChangeSprite(registry ? registry->background : nullptr,
                                          palette.pattern);
    }
    camera.backgroundColor = Dovr::ResourceUtils::HexToRgbColor(palette.background);
    _innerColor = Dovr::ResourceUtils::HexToRgbColor(palette.inner);
    _outerColor = Dovr::ResourceUtils::HexToRgbColor(palette.outer);
}

void ObstacleControl::CreateObstacle() {
    if (_obstacles.size() > MaxCountForGenerate - 1) return;
    for (std::size_t i = 0; i < MaxCountForGenerate; ++i) {
        const float k = eng::Random::Range(0.8f, 1.0f);
        ObstacleObject* obstacle = NextObstacle();
        if (obstacle) {
            eng::Transform& t = obstacle->transform();
            t.SetLocalPosition(_posGenBefore);
            t.SetLocalScale(t.localScale() * k);
            obstacle->SetColor(_innerColor, _outerColor);
        }

        const int a = eng::Random::Range(-kMostSideways, kMostSideways);
        _posGenBefore =
            NextPosition(_posGenBefore, a, k, Dovr::SettingData::GetValue("Gap_Between_Obstacles"));
        // A failed copy leaves a hole in the course; the next one joins the last that exists.
        if (!obstacle) continue;
        if (!_obstacles.empty() && _obstacles.back()) MakeLine(*_obstacles.back(), *obstacle);
        _obstacles.emplace_back(obstacle);
    }
    KeepPlayerOnTop();
}

// A retired obstacle put back as the template made it, at the end of the world container where
// a new copy would go, or else a new copy. Either starts before the next update, which draws
// its state.
ObstacleObject* ObstacleControl::NextObstacle() {
    while (!_spareObstacles.empty()) {
        eng::Ref<ObstacleObject> spare = _spareObstacles.back();
        _spareObstacles.pop_back();
        if (!spare) continue;
        spare->ResetForReuse();
        spare->transform().SetAsLastSibling();
        spare->gameObject().SetActive(true);
        return spare.get();
    }
    eng::SceneObject* copy = eng::SceneObject::Instantiate(obstacleTemplate, WorldContainer());
    ObstacleObject* obstacle = copy ? copy->GetComponent<ObstacleObject>() : nullptr;
    if (copy && !obstacle) {
        eng::Log::Error("####> ObstacleControl: \"" + obstacleTemplate + "\" makes no obstacle");
        eng::SceneObject::Destroy(copy);
    }
    return obstacle;
}

// New obstacles go to the end of the world container; the character stays drawn above them.
void ObstacleControl::KeepPlayerOnTop() const {
    auto* registry = PlayGameStaticData::StaticData;
    PlayerControl* player = registry ? registry->_PlayerControl : nullptr;
    if (player && player->_PlayerObject) player->_PlayerObject->transform().SetAsLastSibling();
}

ObstacleObject* ObstacleControl::GetNextObstacle() {
    CreateObstacle();
    DeleteUsedObstacle();
    return GetNextObstacleForCollision();
}

void ObstacleControl::SetNextObstacle() {
    if (_obstacles.empty()) return;
    _removeObstacles.push_back(_obstacles.front());
    _obstacles.pop_front();
}

// The oldest passed obstacle is retired, and the path that leaves it goes with it: both its
// ends are behind.
void ObstacleControl::DeleteUsedObstacle() {
    if (_removeObstacles.size() <= MaxCountForRemove - 1) return;
    eng::Ref<ObstacleObject> oldest = _removeObstacles.front();
    _removeObstacles.pop_front();
    if (oldest) {
        oldest->gameObject().SetActive(false);
        _spareObstacles.push_back(oldest);
    }
    if (_pathDots) _pathDots->TakeBackOldestPath();
}

ObstacleObject* ObstacleControl::GetNextObstacleForCollision() const {
    return _obstacles.empty() ? nullptr : _obstacles.front().get();
}

ObstacleObject* ObstacleControl::GetPreObstacle() const {
    return _removeObstacles.empty() ? nullptr : _removeObstacles.back().get();
}

void ObstacleControl::MakeLine(const ObstacleObject& beforeObject,
                               const ObstacleObject& nextObject) {
    if (PathDotCuller* dots = PathDots())
        dots->LayPath(_pathCircleTemplate, beforeObject.transform().localPosition(),
                      nextObject.transform().localPosition());
}

// The dots' own layer of the world container, at its origin and drawn beneath the obstacles
// and the character; a root of the scene, as the obstacles are, in a scene without one.
PathDotCuller* ObstacleControl::PathDots() {
    if (!_pathDots) {
        eng::SceneObject* layer = eng::SceneObject::Create("PathDots", WorldContainer());
        _pathDots = layer->AddComponent<PathDotCuller>();
        layer->transform().SetAsFirstSibling();
    }
    return _pathDots.get();
}
