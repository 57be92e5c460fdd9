#pragma once

#include "engine/reactive/Signal.h"
#include "engine/ui/Text.h"

#include <memory>
#include <string>

namespace eng {

// How a fixed text will be drawn, in canvas units: what a Text component shows with this
// string, size, weight, wrapping width (0: lines break at '\n' only) and alignment.
struct TextLook {
    std::string text;
    float fontSize = 32;
    bool bold = false;
    float wrapWidth = 0;
    Text::Alignment alignment = Text::Alignment::MiddleCenter;
};

// A text laid out into its texture costs a fraction of a millisecond, which a dialog of many
// texts pays all in the frame that opens it, every time it opens anew. Whoever builds the
// screen earlier names its fixed texts here; the renderer lays each out in a later frame (one
// a frame) and keeps it while the returned handle is held, for every Text drawn with the same
// look at the canvas's scale, however many dialogs come and go. A text drawn at another size
// (a shrink-to-fit, a scaled parent) is laid out as before. With no renderer, nothing happens.
using PreparedText = std::shared_ptr<const TextLook>;
PreparedText PrepareText(TextLook look);

// What the renderer listens to.
Signal<const PreparedText&>& TextRequests();

} // namespace eng
