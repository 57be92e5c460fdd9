#pragma once

#include "engine/scene/Component.h"

#include <cstddef>

// Keeps the path dots that have scrolled below the screen switched off. Dots are never removed
// (they stay in the world container for the whole run); switched off, the frame's walks pass
// them at no cost, so a long run draws as fast as a short one. Dots are laid in climbing
// order, so the ones below the screen are always a prefix of the children; the bounce back
// or a camera move downwards brings the nearest back on.
class PathDotCuller : public eng::Component {
public:
    // Canvas units below the screen's bottom edge that a dot may go before it is switched off.
    static constexpr float kMargin = 200;

    void LateUpdate() override;

private:
    std::size_t _firstShown = 0;
};
