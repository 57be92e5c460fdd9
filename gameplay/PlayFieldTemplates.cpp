/*
 * Registers the builders for the obstacle and the path dot, and measures how wide an object is
 * drawn. A builder is handed a root object and fills it with components and children. The
 * obstacle's gets its ObstacleObject first, then an inner and an outer ring of two arcs, then the
 * item picture that the ObstacleObject points to. Pictures go through one helper, so they share
 * the same setup.
 */
#include "gameplay/PlayFieldTemplates.h"

#include "data/ResourceUtils.h"
#include "engine/render/PreparePicture.h"
#include "engine/resources/Templates.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "gameplay/ObstacleCircle.h"
#include "gameplay/ObstacleObject.h"
#include "gameplay/ObstacleParent.h"

#include <string>

namespace {
// Named once because the ring that draws it and PrepareRingPictures must ask for the same picture.
constexpr std::string_view kOuterRing = "Ingame/ingame_circle02";

eng::Image* AddImage(eng::SceneObject& object, std::string_view picture) {
    auto* image = object.AddComponent<eng::Image>();
    image->sprite = Dovr::ResourceUtils::ChangeSprite(picture);
    // As a touch target, a picture over the field could take the tap meant for the player's touch
    // panel.
    image->raycastTarget = false;
    return image;
}

// A ring group of two opposite arcs, each a radial fill from its own up direction.
void AddRing(eng::SceneObject& obstacle, std::string name, std::string_view picture) {
    auto* ring = eng::SceneObject::Create(std::move(name), &obstacle.transform());
    ring->AddComponent<ObstacleParent>();
    for (int i = 0; i < 2; ++i) {
        auto* arc = eng::SceneObject::Create("Arc" + std::to_string(i), &ring->transform());
        // Arc0 stays at 0 degrees and Arc1 turns to 180, so their fills start on opposite sides.
        arc->transform().SetLocalRotation(180.0f * static_cast<float>(i));
        eng::Image* image = AddImage(*arc, picture);
        image->type = eng::Image::Type::Filled;
        image->ringInnerRadius = ObstacleCircle::kBandInner;
        arc->AddComponent<ObstacleCircle>()->_image = image;
    }
}
// The pictures an obstacle may switch to mid-run (its outer ring shown, thorns) have their
// textures made with the obstacle, at the size they are drawn, rather than in the frame that
// first shows them.
void PrepareRingPictures() {
    for (std::string_view picture :
         {kOuterRing, ObstacleCircle::kInnerThorn, ObstacleCircle::kOuterThorn}) {
        const auto sprite = Dovr::ResourceUtils::ChangeSprite(picture);
        // The test keeps the division sound: 540 pixels at 2 per unit are prepared 270 units wide.
        if (sprite && sprite->pixelsPerUnit > 0)
            eng::PreparePicture(sprite, {sprite->width / sprite->pixelsPerUnit,
                                         sprite->height / sprite->pixelsPerUnit});
    }
}
} // namespace

void RegisterPlayFieldTemplates() {
    eng::Templates::Register(std::string(PlayFieldTemplates::Obstacle), [](eng::SceneObject& root) {
        auto* obstacle = root.AddComponent<ObstacleObject>();
        AddRing(root, "InnerRing", "Ingame/ingame_circle01"); // 200 across
        AddRing(root, "OuterRing", kOuterRing);               // 270 across
        PrepareRingPictures();
        auto* item = eng::SceneObject::Create("Item", &root.transform());
        obstacle->item = AddImage(*item, "Ingame/waterdrop_icon");
    });
    eng::Templates::Register(std::string(PlayFieldTemplates::PathDot),
                             [](eng::SceneObject& root) { AddImage(root, "Ingame/path_dot"); });
}

float DrawnWidth(const eng::SceneObject& object) {
    if (const auto* rect = object.GetComponent<eng::RectTransform>()) return rect->size().x;
    const auto* image = object.GetComponent<eng::Image>();
    // Without a rectangle or a usable picture the width is 0. The object's scale is left out;
    // CreatePlayer multiplies it in.
    if (!image || !image->sprite || image->sprite->pixelsPerUnit <= 0) return 0;
    return image->sprite->width / image->sprite->pixelsPerUnit;
}
