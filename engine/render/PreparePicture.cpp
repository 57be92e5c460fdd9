/*
 * Passes picture requests to the listeners of one shared signal, created on first use; null
 * sprites are dropped.
 */
#include "engine/render/PreparePicture.h"

namespace eng {

void PreparePicture(const std::shared_ptr<Sprite>& sprite, Vector2 canvasSize) {
    if (sprite) PictureRequests().Invoke(sprite, canvasSize);
}

Signal<const std::shared_ptr<Sprite>&, Vector2>& PictureRequests() {
    static Signal<const std::shared_ptr<Sprite>&, Vector2> requests;
    return requests;
}

} // namespace eng
