#pragma once

#include "engine/core/Math.h"
#include "engine/scene/Component.h"

#include <string>

namespace eng {

// A text in a UI rectangle (UTF-8, Korean and Latin), drawn with the configured font.
class Text : public Component {
public:
    Text() : Component(FrameHooks::Unused) {}
    enum class Alignment {
        UpperLeft,
        UpperCenter,
        UpperRight,
        MiddleLeft,
        MiddleCenter,
        MiddleRight,
        LowerLeft,
        LowerCenter,
        LowerRight
    };

    std::string text;
    float fontSize = 32;
    Color color = Color::white();
    Alignment alignment = Alignment::MiddleCenter;
    bool bold = false;
    bool raycastTarget = false;
    // Lines wrap at the rectangle's width when true; otherwise the text runs on.
    bool wrap = true;
    // Drawn smaller, down to TextMetrics::FittedFontSize, when the text would overflow the
    // rectangle; `fontSize` stays the size it is drawn at when it fits.
    bool shrinkToFit = false;
    // A rim this wide (local units) round the glyphs keeps the text readable over art of its
    // own colour; 0 draws none. It fades with the text's alpha.
    float outlineWidth = 0;
    Color outlineColor = Color::black();
};

} // namespace eng
