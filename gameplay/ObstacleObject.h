#pragma once

#include "data/Balance.h"
#include "engine/core/Math.h"
#include "engine/routine/Routine.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Image.h"
#include "gameplay/ObstacleCircle.h"

#include <array>
#include <memory>
#include <string_view>
#include <vector>

class ObstacleParent;

// A ring-shaped target: draws its balance state and item when it starts, and scores the item
// when the player arrives.
class ObstacleObject : public eng::Component {
public:
    enum class ItemType { Bubble = 0, Star = 1, Family = 2 };
    static constexpr std::string_view kBubbleIcon = "Ingame/waterdrop_icon";
    static constexpr std::string_view kStarIcon = "Ingame/star_icon";
    static constexpr std::string_view kFamilyIcon = "Ingame/thunder_icon";
    // Every picture an obstacle may switch to in a run. The course holds them from its start,
    // so that none is read in the frame that first shows it.
    static constexpr std::array<std::string_view, 5> kPictures{kBubbleIcon, kStarIcon, kFamilyIcon,
                                                               ObstacleCircle::kInnerThorn,
                                                               ObstacleCircle::kOuterThorn};

    std::vector<eng::Ref<eng::SceneObject>> _childs; // direct children at creation, in order
    eng::Ref<eng::Image> item;

    void SetColor(eng::Color inner, eng::Color outer);
    void SetObstacleInfo();
    void SetObstacleInfoForHellMode();
    // Applies a drawn state; `score` is the run's score as the double it is.
    void ApplyObstacleState(Dovr::ObstacleState state, double score, bool hellMode);
    void SetInnerObstacle(bool isHave2Obstacle, bool dir, float speed, float size, bool thorn,
                          eng::Color color);
    void SetOuterObstacle(bool isHave2Layer, bool isHave2Obstacle, bool dir, float speed,
                          float size, bool thorn, eng::Color color);

    void SetObstacleItemInfo();
    ItemType GetItemType() const;
    // The item a 0..99 draw `r` gives for the two chances in percent.
    static ItemType ItemTypeFor(int r, float starChance, float sharkChance);
    void ReFresh();
    // Puts back what a life on the course changed (arcs, rings and item shown, the template's
    // pictures and scale, the success effect off) as the template made it, and has this and
    // its arcs start again: a retired obstacle laid again starts as a new copy would.
    void ResetForReuse();

    void SuccesToEnter();
    // Flies a pooled tail from where it is to the fever marker, then hands it back.
    static eng::Routine MoveStarTail(eng::Ref<eng::SceneObject> tail);

    // Whether `hits` holds for an arc on an active object of this obstacle, in hierarchy order.
    // The arcs are visited where they are, not collected into a list: the bot asks every frame.
    template <class Hits> bool AnyArc(const Hits& hits) const {
        return AnyArcUnder(gameObject(), hits);
    }

    ItemType itemType() const { return _itemType; }
    int score() const { return _score; }
    bool is2Layer() const { return _is2Layer; }
    eng::SceneObject* successEffect() const { return _successEffect.get(); }

    void Awake() override;
    void Start() override;

private:
    template <class Hits>
    static bool AnyArcUnder(const eng::SceneObject& object, const Hits& hits) {
        if (!object.activeInHierarchy()) return false;
        if (auto* arc = object.GetComponent<ObstacleCircle>(); arc && hits(*arc)) return true;
        for (const auto& child : object.children()) {
            if (AnyArcUnder(*child, hits)) return true;
        }
        return false;
    }
    ObstacleParent* RingGroup(std::size_t index) const;
    void HideSecondArc(std::size_t group) const;
    void SetItem(ItemType type);
    void ShowFeverHit() const;

    int _score = 0;
    ItemType _itemType = ItemType::Bubble;
    eng::Color _innerColor = eng::Color::black();
    eng::Color _outerColor = eng::Color::white();
    bool _is2Layer = false;
    eng::Ref<eng::SceneObject> _successEffect;
    eng::Vector3 _madeScale = eng::Vector3::one();
    std::shared_ptr<eng::Sprite> _madeItemSprite;
};
