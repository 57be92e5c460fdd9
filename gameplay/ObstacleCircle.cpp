/*
 * Turns one arc of an obstacle and decides whether the shark has run into it. Each frame Update
 * rotates the arc and, only if it belongs to the obstacle the shark is heading for, runs
 * CollisionCheck, which passes the geometry to Touches and a real hit to OnHit. Touches depends on
 * nothing but its arguments, so AutoPlayer can ask it about future positions. Awake records the
 * arc as built, and ResetForReuse returns to that record before new course data is applied.
 */
#include "gameplay/ObstacleCircle.h"

#include "data/ResourceUtils.h"
#include "engine/core/Time.h"
#include "engine/scene/SceneObject.h"
#include "gameplay/ObstacleControl.h"
#include "gameplay/ObstacleObject.h"
#include "gameplay/PlayFieldTemplates.h"
#include "gameplay/PlayGameStaticData.h"
#include "gameplay/PlayerControl.h"
#include "gameplay/PlayingGameManager.h"
#include "services/SoundManager.h"

#include <cmath>

namespace {
using State = PlayerControl::PlayerState;

// Where a bounce goes when no obstacle has been passed yet.
constexpr eng::Vector3 kBounceWithoutPreObstacle{0, -500, 0};

ObstacleControl* Course() {
    auto* registry = PlayGameStaticData::StaticData;
    return registry ? registry->_ObstacleControl : nullptr;
}
} // namespace

void ObstacleCircle::Awake() {
    if (!_image) _image = gameObject().GetComponent<eng::Image>();
    // Values follow the field order of _made; the last three are placeholders that stay when there
    // is no image.
    _made = {_RandomDirection, _Speed,       _Width,
             _circleType,      _circleColor, transform().localRotation(),
             nullptr,          {},           0};
    if (_image) {
        _made.sprite = _image->sprite;
        _made.color = _image->color;
        _made.fillAmount = _image->fillAmount;
    }
}

// Undoes what SetCircleInfoFromData changed. It matters most for thorns: that method sets the
// Thorn type but never clears it, so a reused arc would stay deadly.
void ObstacleCircle::ResetForReuse() {
    _RandomDirection = _made.direction;
    _Speed = _made.speed;
    _Width = _made.width;
    _circleType = _made.type;
    _circleColor = _made.circleColor;
    transform().SetLocalRotation(_made.rotation);
    if (_image) {
        _image->sprite = _made.sprite;
        _image->color = _made.color;
        _image->fillAmount = _made.fillAmount;
    }
    StartAgain();
}

void ObstacleCircle::Start() {
    SetCircleInfo();
    _ObstacleObject = gameObject().GetComponentInParent<ObstacleObject>();
    if (auto* registry = PlayGameStaticData::StaticData) _playerControl = registry->_PlayerControl;
}

void ObstacleCircle::SetCircleInfo() {
    // Without an image the width is 0, which gives a radius of 0, and Touches then reports no
    // contact.
    _Width = _image ? DrawnWidth(_image->gameObject()) : 0;
}

void ObstacleCircle::SetCircleInfoFromData(bool dir, float speed, float size, eng::Color color,
                                           bool isThorn, bool is2Layer) {
    if (isThorn)
        Dovr::ResourceUtils::ChangeSprite(_image.get(), is2Layer ? kOuterThorn : kInnerThorn);
    // Kept in a field because Update rewrites the image colour every frame; a colour set on the
    // image alone would be lost.
    _circleColor = color;
    _RandomDirection = dir ? 1 : -1;
    _Speed = speed;
    // The size is in degrees: 270 fills 0.75 of the ring, and Touches multiplies by 360 to get it
    // back.
    if (_image) _image->fillAmount = size / 360;
    if (isThorn) _circleType = CircleType::Thorn;
}

void ObstacleCircle::Update() {
    transform().SetLocalRotation(transform().localRotation() +
                                 _Speed * _RandomDirection * eng::Time::deltaTime());
    // The order matters: CollisionCheck carries out the hit as well as testing for it, so arcs of
    // other obstacles must be ruled out first.
    const bool hit = BelongsToNextTarget() && CollisionCheck();
    if (_image) _image->color = hit ? eng::Color{1, 0, 0, 1} : _circleColor;
}

// An arc sits two levels below its obstacle, so its grandparent is compared with the target.
bool ObstacleCircle::BelongsToNextTarget() const {
    ObstacleControl* course = Course();
    eng::Transform* group = transform().parent();
    eng::Transform* owner = group ? group->parent() : nullptr;
    ObstacleObject* target = course ? course->GetNextObstacleForCollision() : nullptr;
    return owner && target && &target->transform() == owner;
}

bool ObstacleCircle::CollisionCheck() {
    if (!_playerControl || !_playerControl->_PlayerObject || !_image) return false;
    // Once the run is over or waiting on its offer the shark is hidden: nothing is there.
    if (_playerControl->_ReactivePlayerState.Value() == State::Collision || _playerControl->IsOut())
        return false;

    eng::Vector3 d = _playerControl->_PlayerObject->transform().position() - transform().position();
    const float b = transform().lossyScale().x * _Width * 0.5f; // the ring radius
    // In a fever the shark passes through: contact is ignored, OnHit is not called and the arc
    // keeps its colour.
    if (!Touches(_playerControl->_PlayerWorldSize, d, b, _image->fillAmount, _image->fillClockwise,
                 transform().rotation()) ||
        PlayingGameManager::instance()->IsFever)
        return false;

    OnHit();
    return true;
}

// Tests a circle of diameter `sharkWidth` against a ring segment. `d` runs from the ring's centre
// to the shark's, `b` is the outer radius, and the arc starts at the ring's rotated up direction
// and sweeps clockwise or the other way.
bool ObstacleCircle::Touches(float sharkWidth, eng::Vector3 d, float b, float fillAmount,
                             bool clockwise, float rotation) {
    d.z = 0;
    const float r = sharkWidth / 2;
    const float inner = ObstacleCircle::kBandInner * b;
    if (b <= 0 || r <= 0 || fillAmount <= 0) return false;
    const float m = d.magnitude();
    // With a shark 60 wide and a radius of 200, a distance of 230 or more is clear outside;
    // inside, it is clear at 30 or more short of the inner edge.
    if (m >= b + r || m <= inner - r) return false; // clear of the band all round
    if (fillAmount >= 1) return true;

    // Within the arc's span the radial test above is the whole answer; outside it the
    // nearest solid part is one of the arc's two straight ends.
    const float sweep = fillAmount * 360;
    const eng::Vector3 up = eng::math::RotateZ({0, 1, 0}, rotation);
    const float turn = clockwise ? -1.0f : 1.0f;
    // The angle from the arc's start to the shark, measured along the sweep. With up at (0, 1) and
    // the shark at (1, 0), atan2 gives -90, so a clockwise arc reads 90 and the other kind 270
    // after the wrap below.
    float along =
        std::atan2(up.x * d.y - up.y * d.x, up.x * d.x + up.y * d.y) * eng::math::Rad2Deg * turn;
    if (along < 0) along += 360;
    // At the exact centre there is no direction and atan2 would read as 0, inside every arc, so
    // that case is left to the end tests.
    if (m > 0 && along <= sweep) return true;
    for (float end : {0.0f, sweep}) {
        const eng::Vector3 dir = eng::math::RotateZ(up, end * turn);
        // Projects the shark onto the end's line and clamps to the band, which gives the nearest
        // point of that straight edge.
        const float t = eng::math::Clamp(dir.x * d.x + dir.y * d.y, inner, b);
        if (eng::Vector3::Distance(d, dir * t) < r) return true;
    }
    return false;
}

void ObstacleCircle::OnHit() {
    ObstacleControl* course = Course();
    ObstacleObject* pre = course ? course->GetPreObstacle() : nullptr;
    const eng::Vector3 target = pre ? pre->transform().localPosition() : kBounceWithoutPreObstacle;
    const bool thorn = _circleType == CircleType::Thorn;
    _playerControl->OnCollisionWithCircle(target, thorn);
    // Every obstacle but a Bubble is refreshed after a hit.
    if (_ObstacleObject && _ObstacleObject->itemType() != ObstacleObject::ItemType::Bubble)
        _ObstacleObject->ReFresh();
    if (thorn) {
        SoundManager::instance()->PlaySound("effect_spike");
        if (_playerControl) _playerControl->PlayerSetState(State::Dead);
    }
    // Plain arcs and thorns alike cost the player the combo.
    auto& run = *PlayingGameManager::instance();
    run.InitComboCount();
    run.FailToOneTimeSuccess();
}
