#pragma once

#include "engine/core/Math.h"

#include <functional>
#include <string_view>

namespace eng {

// How much room a text takes, in canvas units, for the UI layout. The desktop backend
// measures with the game's font; without one (headless, no font installed) an estimate
// stands in: half an em per ASCII character, a full em per other character, lines 1.2 em.
class TextMetrics {
public:
    // The laid-out block: its widest line (the wrap width once a line wrapped) and its lines'
    // height. Lines break at '\n', and at `wrapWidth` when it is above 0.
    static Vector2 Measure(std::string_view text, float fontSize, bool bold = false,
                           float wrapWidth = 0);

    // The largest size up to `fontSize` at which the text fits `box` (wrapping at its width
    // when `wrap`); a box of no width or height fits nothing, so `fontSize` comes back. Below
    // kSmallestFittedSize a text would not read, so that is the floor even when it overflows.
    static float FittedFontSize(std::string_view text, float fontSize, bool bold, Vector2 box,
                                bool wrap);
    static constexpr float kSmallestFittedSize = 8;

    using Measurer =
        std::function<Vector2(std::string_view text, float fontSize, bool bold, float wrapWidth)>;
    // Installs the backend's measurer; null restores the estimate.
    static void SetMeasurer(Measurer measurer);
};

} // namespace eng
