/*
 * Hands a stream's tick to the current World, keeping World out of the template header.
 */
#include "engine/reactive/FrameStream.h"

#include "engine/scene/SceneObject.h"

namespace eng::detail {

Subscription AddFrameStream(SceneObject& owner, std::function<void()> tick) {
    return World::Current().AddFrameStream(&owner, std::move(tick));
}

} // namespace eng::detail
