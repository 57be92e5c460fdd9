#pragma once

#include "engine/core/Math.h"
#include "engine/reactive/Signal.h"
#include "engine/render/Sprite.h"

#include <memory>

namespace eng {

// A picture that first appears in the middle of play (an overlay that opens) would be
// rasterised in the very frame that shows it. Whoever builds the screen earlier names it here
// with the size it will be drawn at, in canvas units; the renderer rasterises it away from its
// frames, makes its texture in a later frame (one picture a frame) and keeps it while the
// sprite is held, each size asked for. A screen shown before its pictures are ready waits for
// them rather than making them twice. With no renderer, nothing happens.
void PreparePicture(const std::shared_ptr<Sprite>& sprite, Vector2 canvasSize);

// What the renderer listens to.
Signal<const std::shared_ptr<Sprite>&, Vector2>& PictureRequests();

} // namespace eng
