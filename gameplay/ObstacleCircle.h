#pragma once

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/ui/Image.h"

#include <string_view>

class ObstacleObject;
class PlayerControl;

// One arc of a ring: turns every frame and, while its obstacle is the player's next target,
// tests the dashing player against the solid part of its radial fill.
class ObstacleCircle : public eng::Component {
public:
    // The ring pictures are drawn, and hit, only from this fraction of their radius outwards.
    static constexpr float kBandInner = 0.8f;
    // The thorned pictures of the inner and the outer ring.
    static constexpr std::string_view kInnerThorn = "Ingame/ingame_circle01_thorn";
    static constexpr std::string_view kOuterThorn = "Ingame/ingame_circle02_thorn";
    enum class CircleType { Common = 0, Thorn = 1 };

    int _RandomDirection = 1;
    float _Speed = 30;
    eng::Ref<eng::Image> _image;
    float _Width = 0;
    eng::Ref<PlayerControl> _playerControl;
    eng::Ref<ObstacleObject> _ObstacleObject;
    CircleType _circleType = CircleType::Common;
    eng::Color _circleColor;

    void SetCircleInfoFromData(bool dir, float speed, float size, eng::Color color, bool isThorn,
                               bool is2Layer);
    void SetCircleInfo();
    // Back to what the template made (turn, picture, colour, fill, ring data), to start again.
    void ResetForReuse();
    bool CollisionCheck();
    // Whether a shark `sharkWidth` across, seen as a circle at `d` from the centre of a ring
    // of radius `b`, overlaps the solid band of the arc that covers `fillAmount` of a turn
    // from its up direction at `rotation` degrees: what the player sees as a hit.
    static bool Touches(float sharkWidth, eng::Vector3 d, float b, float fillAmount, bool clockwise,
                        float rotation);

    void Awake() override;
    void Start() override;
    void Update() override;

private:
    bool BelongsToNextTarget() const;
    void OnHit();

    struct Made {
        int direction;
        float speed, width;
        CircleType type;
        eng::Color circleColor;
        float rotation;
        std::shared_ptr<eng::Sprite> sprite;
        eng::Color color;
        float fillAmount;
    };
    Made _made{}; // taken in Awake
};
