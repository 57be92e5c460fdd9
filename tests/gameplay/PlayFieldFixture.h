#pragma once

#include "data/Balance.h"
#include "data/PlayerCharacter.h"
#include "data/Setting.h"
#include "data/TableLoader.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Random.h"
#include "engine/fx/Animator.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/render/Camera.h"
#include "engine/resources/Templates.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "gameplay/CameraControl.h"
#include "gameplay/FeverGauge.h"
#include "gameplay/ObstacleCircle.h"
#include "gameplay/ObstacleControl.h"
#include "gameplay/ObstacleObject.h"
#include "gameplay/ObstacleParent.h"
#include "gameplay/PlayGameStaticData.h"
#include "gameplay/PlayerControl.h"
#include "gameplay/PlayingGameManager.h"
#include "services/SoundManager.h"
#include "storage/UserDataManager.h"
#include "support/EngineFixture.h"
#include "support/TempDir.h"

#include <map>
#include <string>

namespace playfield {

using State = PlayerControl::PlayerState;
using Item = ObstacleObject::ItemType;

inline constexpr const char* kObstacle = "Test/Obstacle";
inline constexpr const char* kPathDot = "Test/PathDot";
inline constexpr const char* kCharacter = "Test/Character";
inline constexpr float kSharkWidth = 60;

// A ring group of two arcs `width` across, the second turned half a turn.
inline void AddTestRing(eng::SceneObject& obstacle, const char* name, float width) {
    auto* ring = eng::SceneObject::Create(name, &obstacle.transform());
    ring->AddComponent<ObstacleParent>();
    for (int i = 0; i < 2; ++i) {
        auto* arc = eng::SceneObject::Create("Arc" + std::to_string(i), &ring->transform());
        arc->transform().SetLocalRotation(180.0f * static_cast<float>(i));
        arc->AddComponent<eng::RectTransform>()->sizeDelta = {width, width};
        auto* image = arc->AddComponent<eng::Image>();
        image->type = eng::Image::Type::Filled;
        arc->AddComponent<ObstacleCircle>()->_image = image;
    }
}

inline void RegisterTestTemplates() {
    eng::Templates::Register(kObstacle, [](eng::SceneObject& root) {
        auto* obstacle = root.AddComponent<ObstacleObject>();
        AddTestRing(root, "Inner", 200);
        AddTestRing(root, "Outer", 270);
        obstacle->item =
            eng::SceneObject::Create("Item", &root.transform())->AddComponent<eng::Image>();
    });
    eng::Templates::Register(kPathDot,
                             [](eng::SceneObject& root) { root.AddComponent<eng::Image>(); });
    eng::Templates::Register(kCharacter, [](eng::SceneObject& root) {
        root.AddComponent<eng::RectTransform>()->sizeDelta = {kSharkWidth, kSharkWidth};
        root.AddComponent<eng::Image>();
        auto* animator = root.AddComponent<eng::Animator>();
        for (const char* state : {"test_idle", "test_dash", "test_die"})
            animator->states[state] = eng::AnimationClip{};
    });
    for (const char* effect : {"Dash_01", "Debuff_01"})
        eng::Templates::Register(std::string("Effect/EFFECT/Test/") + effect,
                                 [](eng::SceneObject&) {});
    // Pooled effects that play long enough not to return to their pool during a case.
    for (const char* effect : {"startail", "Fever_02"})
        eng::Templates::Register(std::string("Effect/EFFECT/Test/") + effect,
                                 [](eng::SceneObject& root) {
                                     root.AddComponent<eng::ParticleSystem>()->duration = 100;
                                 });
}

inline std::map<std::string, float, std::less<>> DefaultSettings() {
    return {{"Gap_Between_Obstacles", 300},
            {"Circle_size_small", 1},
            {"Circle_size_mid", 1},
            {"Circle_size_large", 1},
            // Arcs of no length, standing still: harmless to a shark coming up from below.
            {"Object_size_min", 0},
            {"Object_size_max", 0},
            {"Object_size_min_hard", 0},
            {"Object_size_max_hard", 0},
            {"Rotation_Speed_setting0", 0},
            {"Rotation_Speed_setting0_hard", 0},
            {"Star_appar_chance", 20},
            {"Shark_appar_chance", 10},
            {"Score_drop", 1},
            {"Score_star", 3},
            {"Score_shark", 5},
            {"Fever_charge_start", 5},
            {"Return_Speed", 400},
            {"Die_time_stop", 50},
            {"Die_time_stop_hard", 35},
            {"Die_time_Hurry", 2}};
}

// One balance row for every score: medium scale, one inner arc, nothing else.
template <class Row> Row PlainRow() {
    Row row;
    row.uid = "all";
    row.score_min = 0;
    row.score_max = 1000000;
    row.prob_m = 100;
    return row;
}

// A play scene as the game builds it (camera, registry, background pattern, touch panel with
// the controller and the course, the world container under the panel, the fever gauge, idle
// until begun), over tables the case controls. No screens: a revive offer nobody hears is declined.
class PlayFieldTest : public testing_support::EngineTest {
protected:
    testing_support::TempDir dir{"reefdash-playfield"};
    std::map<std::string, float, std::less<>> settings = DefaultSettings();
    Dovr::Balance balance = PlainRow<Dovr::Balance>();
    Dovr::BalanceForHard hardBalance = PlainRow<Dovr::BalanceForHard>();
    std::string obstacleTemplate = kObstacle;
    bool withMainCamera = true;
    bool withCameraControl = false;

    PlayGameStaticData* registry = nullptr;
    ObstacleControl* course = nullptr;
    PlayerControl* player = nullptr;
    FeverGauge* gauge = nullptr;
    eng::Image* background = nullptr;
    eng::Camera* camera = nullptr;
    eng::SceneObject* panel = nullptr;
    eng::Transform* worldContainer = nullptr;

    PlayFieldTest() {
        eng::PlayerPrefs::Open(dir / "prefs.db");
        UserDataManager::instance(); // loads the shipped tables; the case's replace them
        Dovr::TableLoader::ClearForTests();
        LoadSettings();
        LoadBalance();
        UseCharacterTemplate(kCharacter);
        RegisterTestTemplates();
        eng::Random::Seed(1);
    }
    ~PlayFieldTest() override {
        eng::PlayerPrefs::Close();
        Dovr::TableLoader::ClearForTests();
    }

    void SetSetting(const std::string& key, float value) {
        settings[key] = value;
        LoadSettings();
    }
    void LoadSettings() {
        Dovr::SettingData::ClearForTests();
        Dovr::SettingData table;
        for (const auto& [key, value] : settings)
            table.settings.push_back({key, value});
        table.Init();
    }
    void LoadBalance() {
        Dovr::BalanceData::_balances().ClearForTests();
        Dovr::BalanceForHardData::_balanceForHards().ClearForTests();
        Dovr::BalanceData normal;
        normal.balances = {balance};
        normal.Init();
        Dovr::BalanceForHardData hard;
        hard.balanceForHards = {hardBalance};
        hard.Init();
    }
    void UseCharacterTemplate(const std::string& path) {
        Dovr::PlayerCharacterData::_playerCharacters().ClearForTests();
        Dovr::PlayerCharacterData characters;
        characters.playerCharacters = {{"0", path, "", "test", "", 0, "", ""}};
        characters.Init();
    }

    // Builds the scene and runs its first frame (every Start).
    void Build() {
        eng::World::RegisterScene("PlayFieldTest", [this] { Populate(); });
        world().LoadSceneNow("PlayFieldTest");
        Step(1);
    }

    virtual void Populate() {
        if (withMainCamera)
            camera = eng::SceneObject::Create("Main Camera")->AddComponent<eng::Camera>();
        auto* field = eng::SceneObject::Create("PlayField");
        registry = field->AddComponent<PlayGameStaticData>();
        registry->startPos = &Marker("startPos", {0, -600, 0});
        registry->midPos = &Marker("midPos", {10, 20, 0});
        registry->feverPos = &Marker("feverPos", {300, 600, 0});
        panel = eng::SceneObject::Create("TouchPanel");
        panel->AddComponent<eng::Button>();
        // The pattern is an object of its own, not the panel: the palette finds it only
        // through the registry.
        background = eng::SceneObject::Create("Background")->AddComponent<eng::Image>();
        registry->background = background;
        worldContainer = &eng::SceneObject::Create("World", &panel->transform())->transform();
        registry->_WroldTransform = worldContainer;
        course = panel->AddComponent<ObstacleControl>();
        course->obstacleTemplate = obstacleTemplate;
        course->_pathCircleTemplate = kPathDot;
        player = panel->AddComponent<PlayerControl>();
        registry->_PlayerControl = player;
        registry->_ObstacleControl = course;
        gauge = eng::SceneObject::Create("FeverGauge")->AddComponent<FeverGauge>();
        registry->_FeverGauge = gauge;
        if (withCameraControl)
            eng::SceneObject::Create("Camera Rig")->AddComponent<CameraControl>();
    }
    static eng::Transform& Marker(const char* name, eng::Vector3 at) {
        auto& t = eng::SceneObject::Create(name)->transform();
        t.SetPosition(at);
        return t;
    }

    PlayingGameManager& run() { return *PlayingGameManager::instance(); }
    void SetScore(double score) { run()[PlayingGameManager::DataType::GameScore] = score; }
    double Score() { return run()[PlayingGameManager::DataType::GameScore]; }
    State PlayerState() const { return player->_ReactivePlayerState.Value(); }
    eng::Transform& Shark() const { return player->_PlayerObject->transform(); }
    ObstacleObject* Next() const { return course->GetNextObstacleForCollision(); }

    void Tap() { panel->GetComponent<eng::Button>()->onPointerDown.Invoke(eng::PointerEvent{}); }
    // The first tap of a run dashes to the obstacle the shark starts in.
    void FirstArrival() {
        CoolDown();
        Tap();
        Step(1);
        ASSERT_EQ(PlayerState(), State::ReadyToMove);
    }
    // Puts the next target `offset` from the shark.
    void PlaceNext(eng::Vector3 offset) const {
        Next()->transform().SetLocalPosition(Shark().localPosition() + offset);
    }
    // What an arc does when it is hit.
    void HitArc(bool thorn) {
        player->OnCollisionWithCircle({0, -500, 0}, thorn);
        if (thorn) player->PlayerSetState(State::Dead);
    }
    std::string Animation() const {
        return Shark().gameObject().GetComponent<eng::Animator>()->currentStateName();
    }
    // Past the 0.25 s tap cool-down.
    void CoolDown() { Step(16); }
    // Steps until the player rests again; the number of frames it took.
    int StepUntilReady(float dt, int limit = 10000) {
        for (int i = 1; i <= limit; ++i) {
            Step(1, dt);
            if (PlayerState() == State::ReadyToMove) return i;
        }
        return -1;
    }

    // Whether one of the sound players holds the clip of `name` (it was played lately).
    static bool Played(std::string_view name) {
        for (eng::AudioSource* source : SoundManager::instance()->audioSources()) {
            if (source->clip && source->clip->name() == name) return true;
        }
        return false;
    }
    static std::vector<ObstacleCircle*> Arcs(ObstacleObject& obstacle) {
        return obstacle.gameObject().GetComponentsInChildren<ObstacleCircle>();
    }
};

} // namespace playfield
