#pragma once

#include "engine/core/Math.h"
#include "engine/render/Sprite.h"

#include <memory>
#include <string_view>

namespace eng {
class Image;
class SceneObject;
class Transform;
} // namespace eng

namespace Dovr {

// Pictures and effects by resource path. Missing ones are logged with the lines below and
// the caller gets none (or the image keeps its picture).
class ResourceUtils {
public:
    static std::shared_ptr<eng::Sprite> ChangeSprite(std::string_view fileName);
    static void ChangeSprite(eng::Image* image, std::string_view fileName);
    // An effect from its template under `tr`, on the "Effect" drawing layer.
    static eng::SceneObject* CreateEffect(std::string_view fileName, eng::Transform* tr);
    static void ChangeLayers(eng::SceneObject* go, std::string_view name);
    static void ChangeLayers(eng::SceneObject* go, int layer);

    // "#rrggbb", "0xrrggbb" or "rrggbbaa" (every "0x" and "#" is dropped first). Any count of
    // digits but six or eight, or a character that is no hex digit: logged, opaque black.
    static eng::Color HexToRgbColor(std::string_view hex);
};

} // namespace Dovr
