/*
 * Dresses one obstacle for a stay on the course and pays out when the player arrives. Awake notes
 * what the template looks like, then Start draws a balance state for the current score and a
 * random item. The state passes through ApplyObstacleState to two ring groups, child 0 the inner
 * and child 1 the outer. Setup only hides the parts a state leaves out, so ResetForReuse has to
 * show them again before another Start. SuccesToEnter adds the score that Start chose and may
 * launch a star tail, which flies on its own.
 */
#include "gameplay/ObstacleObject.h"

#include "data/ResourceUtils.h"
#include "data/Setting.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/fx/ParticleSystem.h"
#include "gameplay/EffectManager.h"
#include "gameplay/ExtensionPlayerData.h"
#include "gameplay/ObstacleCircle.h"
#include "gameplay/ObstacleParent.h"
#include "gameplay/PlayGameStaticData.h"
#include "services/SoundManager.h"
#include "storage/UserDataManager.h"
#include "util/CheckedInt.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

namespace {
using Dovr::SettingData;
using DataType = PlayingGameManager::DataType;

// Below this score a second arc doubles the inner ring instead of the outer one.
constexpr double kSecondArcOuterFromScore = 30;

// A setting with no whole part to give counts as 0, so the item then adds nothing to the score.
int ScoreSetting(std::string_view key) {
    return util::WholePart(SettingData::GetValue(key)).value_or(0);
}

// Puts `t` at the marker's x and y, keeping its own z.
void MoveToMarker(eng::Transform& t, const eng::Transform* marker) {
    // Without a marker the object stays where it is.
    if (!marker) return;
    const eng::Vector3 at = marker->position();
    t.SetPosition({at.x, at.y, t.position().z});
}

// Takes a pointer to member, so one null check on the registry serves every marker field.
const eng::Transform* Marker(eng::Transform* PlayGameStaticData::*field) {
    auto* registry = PlayGameStaticData::StaticData;
    return registry ? registry->*field : nullptr;
}
} // namespace

void ObstacleObject::Awake() {
    // Collected before the success effect is made under this same transform, so that the effect
    // does not join the list. Ring groups are found by their index here, so the template's child
    // order matters.
    for (int i = 0; i < transform().childCount(); ++i)
        _childs.emplace_back(&transform().GetChild(i)->gameObject());
    _madeScale = transform().localScale();
    if (item) _madeItemSprite = item->sprite;
    _successEffect = Dovr::ResourceUtils::CreateEffect("Effect/EFFECT/Test/Dash_01", &transform());
    if (_successEffect) _successEffect->SetActive(false);
}

void ObstacleObject::Start() {
    if (UserDataManager::instance()->IsHellMode) {
        SetObstacleInfoForHellMode();
    } else {
        SetObstacleInfo();
    }
    SetObstacleItemInfo();
}

// Only stores the colours. The arcs get them when Start applies the state, so a call after that
// shows nothing until the obstacle starts again.
void ObstacleObject::SetColor(eng::Color inner, eng::Color outer) {
    _innerColor = inner;
    _outerColor = outer;
}

// The balance table is asked with the whole part of the score, or 0 if there is none; the
// unrounded score goes along for the second-arc threshold.
void ObstacleObject::SetObstacleInfo() {
    const double score = ExtensionPlayerData::Get(DataType::GameScore).Value();
    ApplyObstacleState(Dovr::Balance::GetObstacleState(util::WholePart(score).value_or(0)), score,
                       false);
}

void ObstacleObject::SetObstacleInfoForHellMode() {
    const double score = ExtensionPlayerData::Get(DataType::GameScore).Value();
    ApplyObstacleState(Dovr::BalanceForHard::GetObstacleState(util::WholePart(score).value_or(0)),
                       score, true);
}

void ObstacleObject::ApplyObstacleState(Dovr::ObstacleState state, double score, bool hellMode) {
    transform().SetLocalScale({state.scale, state.scale, state.scale});
    // An outer ring always shields an unthorned inner ring.
    if (state.isHaveInnerThorn && state.isHave2Layer) state.isHaveInnerThorn = false;

    // When the state asks for a second arc, a score of 29 puts it on the inner ring and 30 on the
    // outer one.
    bool innerSecond = false;
    bool outerSecond = state.isHaveTwiceObstacle;
    if (state.isHaveTwiceObstacle && score < kSecondArcOuterFromScore) {
        innerSecond = true;
        outerSecond = false;
    }
    // In crazy mode a lone ring always has two arcs.
    if (hellMode) innerSecond = innerSecond || !state.isHave2Layer;

    SetInnerObstacle(innerSecond, state.innerDir, state.innerSpeed, state.innerSize,
                     state.isHaveInnerThorn, _innerColor);
    SetOuterObstacle(state.isHave2Layer, outerSecond, state.outerDir, state.outerSpeed,
                     state.outerSize, state.isHaveOuterThorn, _outerColor);
    _is2Layer = state.isHave2Layer;
}

// Null when the child is absent, gone or carries no ObstacleParent; the setters then leave that
// ring as it is.
ObstacleParent* ObstacleObject::RingGroup(std::size_t index) const {
    if (index >= _childs.size() || !_childs[index]) return nullptr;
    return _childs[index]->GetComponent<ObstacleParent>();
}

// The second arc is the ring's child 1; a ring with a single child is left alone. Nothing here
// shows the arc again, that is up to ResetForReuse.
void ObstacleObject::HideSecondArc(std::size_t group) const {
    if (group >= _childs.size() || !_childs[group]) return;
    eng::Transform& ring = _childs[group]->transform();
    if (ring.childCount() > 1) ring.GetChild(1)->gameObject().SetActive(false);
}

void ObstacleObject::SetInnerObstacle(bool isHave2Obstacle, bool dir, float speed, float size,
                                      bool thorn, eng::Color color) {
    if (!isHave2Obstacle) HideSecondArc(0);
    if (auto* ring = RingGroup(0)) ring->SetChildInfo(dir, speed, size, color, thorn, false);
}

void ObstacleObject::SetOuterObstacle(bool isHave2Layer, bool isHave2Obstacle, bool dir,
                                      float speed, float size, bool thorn, eng::Color color) {
    if (!isHave2Layer) {
        if (_childs.size() > 1 && _childs[1]) _childs[1]->SetActive(false);
        return;
    }
    if (!isHave2Obstacle) HideSecondArc(1);
    if (auto* ring = RingGroup(1)) ring->SetChildInfo(dir, speed, size, color, thorn, true);
}

// With chances of 10 for the star and 20 for the shark, draws 0 to 9 give Star, 81 to 99 Family
// and 10 to 80 Bubble. The star is tested first, so it wins where the two ranges overlap.
ObstacleObject::ItemType ObstacleObject::ItemTypeFor(int r, float starChance, float sharkChance) {
    if (starChance > static_cast<float>(r)) return ItemType::Star;
    if (static_cast<float>(r) > 100 - sharkChance) return ItemType::Family;
    return ItemType::Bubble;
}

ObstacleObject::ItemType ObstacleObject::GetItemType() const {
    return ItemTypeFor(eng::Random::Range(0, 100), SettingData::GetValue("Star_appar_chance"),
                       SettingData::GetValue("Shark_appar_chance"));
}

void ObstacleObject::SetObstacleItemInfo() {
    SetItem(GetItemType());
}

void ObstacleObject::SetItem(ItemType type) {
    _itemType = type;
    switch (type) {
    case ItemType::Family:
        if (item) item->sprite = Dovr::ResourceUtils::ChangeSprite(kFamilyIcon);
        _score = ScoreSetting("Score_shark");
        break;
    case ItemType::Star:
        if (item) item->sprite = Dovr::ResourceUtils::ChangeSprite(kStarIcon);
        _score = ScoreSetting("Score_star");
        break;
    case ItemType::Bubble: // the template's own picture
        _score = ScoreSetting("Score_drop");
        break;
    }
}

// SetItem leaves the picture alone for a bubble, so it is changed here first.
void ObstacleObject::ReFresh() {
    if (item) item->sprite = Dovr::ResourceUtils::ChangeSprite(kBubbleIcon);
    SetItem(ItemType::Bubble);
}

void ObstacleObject::ResetForReuse() {
    transform().SetLocalScale(_madeScale);
    // Undoes the hiding done by the setters and SuccesToEnter. It reaches children and
    // grandchildren only, so a part hidden deeper down would stay hidden.
    for (const auto& child : _childs) {
        if (!child) continue;
        child->SetActive(true);
        for (const auto& grandchild : child->children())
            grandchild->SetActive(true);
        child->ForEachInChildren<ObstacleCircle>([](ObstacleCircle& arc) { arc.ResetForReuse(); },
                                                 true);
    }
    // Needed because a bubble keeps the current picture: without this, a star laid again as a
    // bubble would still look like a star.
    if (item) item->sprite = _madeItemSprite;
    if (_successEffect) _successEffect->SetActive(false);
    _score = 0;
    _itemType = ItemType::Bubble;
    _is2Layer = false;
    StartAgain();
}

void ObstacleObject::SuccesToEnter() {
    AnyArc([](ObstacleCircle& arc) {
        arc.gameObject().SetActive(false);
        return false; // every one
    });
    if (item) item->gameObject().SetActive(false);

    auto& run = *PlayingGameManager::instance();
    // Every reader takes the score as an int: it stops at the largest one instead of passing it.
    run[DataType::GameScore] = std::min(run[DataType::GameScore] + _score,
                                        static_cast<double>(std::numeric_limits<int>::max()));
    if (_itemType == ItemType::Family) {
        run.familyItemCount.SetValue(run.familyItemCount.Value() + 1);
        SoundManager::instance()->PlaySound("effect_getfamily");
    }
    if (_successEffect) _successEffect->SetActive(true);

    // In a fever the hit effect takes the place of the star tail. The score and family count above
    // are added either way.
    if (run.IsFever) {
        ShowFeverHit();
        return;
    }
    // comboCount still holds the count from before this arrival.
    if (_itemType != ItemType::Family && SettingData::GetValue("Fever_charge_start") >
                                             static_cast<float>(run.comboCount.Value() + 1))
        return;
    // A family item gets here at any combo. For the others, with Fever_charge_start at 5, a count
    // of 3 returns above (5 > 4) and a count of 4 goes on.
    eng::SceneObject* tail = EffectManager::instance()->GetEffect("startail", nullptr);
    if (!tail) return;
    // Must come before the routine starts, which takes the tail's position as the start of the
    // flight.
    MoveToMarker(tail->transform(), Marker(&PlayGameStaticData::startPos));
    // Flown by the tail itself: this obstacle may be destroyed before the star lands.
    tail->transform().StartRoutine(MoveStarTail(tail));
}

void ObstacleObject::ShowFeverHit() const {
    // The pool may be spent; the hit still sounds.
    if (eng::SceneObject* hit = EffectManager::instance()->GetEffect("Fever_02", nullptr))
        MoveToMarker(hit->transform(), Marker(&PlayGameStaticData::midPos));
    SoundManager::instance()->PlaySound("effect_circle_broken");
}

// The tail is taken by value, so the suspended routine keeps its own reference.
eng::Routine ObstacleObject::MoveStarTail(eng::Ref<eng::SceneObject> tail) {
    const eng::Transform* feverPos = Marker(&PlayGameStaticData::feverPos);
    if (!tail) co_return;
    if (!feverPos) {
        eng::Log::Error("####> MoveStarTail: the play scene has no fever marker");
        tail->SetActive(false);
        co_return;
    }
    // The emitter's cycle is shorter than a flight, and the pool takes back a tail whose
    // particles have stopped: it repeats until the star lands.
    eng::Ref<eng::ParticleSystem> sparks = tail->GetComponentInChildren<eng::ParticleSystem>(true);
    if (sparks) sparks->loop = true;
    eng::Vector3 s = tail->transform().position();
    const int r = eng::Random::Range(0, 140); // 0 to 139
    // Lifts the first aim point 0 to 13.9 units above the start, so flights differ in their arc.
    eng::Vector3 q = s + eng::Vector3{0, 1, 0} * (static_cast<float>(r) * 0.1f);
    // Read once: the flight does not follow a marker that moves later.
    const eng::Vector3 e = feverPos->position();
    // Tested again after each wait, since the tail may be destroyed between frames.
    while (tail) {
        const float dt = eng::Time::deltaTime();
        // s chases q while q chases the marker, which bends the path. On one axis with s 0, q 10,
        // e 20 and dt 0.1, s becomes 4, q 14 and p 6. The clamps stop a long frame from
        // overshooting.
        s = eng::Vector3::Lerp(s, q, eng::math::Clamp01(dt * 4));
        q = eng::Vector3::Lerp(q, e, eng::math::Clamp01(dt * 4));
        const eng::Vector3 p = s + (q - s) * eng::math::Clamp01(dt * 2);
        tail->transform().SetPosition(p);
        // Each step covers only a share of the distance left, so closeness ends the flight rather
        // than equality.
        if ((p - e).magnitude() < 0.1f) {
            if (sparks) sparks->loop = false;
            tail->SetActive(false);
            co_return;
        }
        co_await eng::NextFrame{};
    }
}
