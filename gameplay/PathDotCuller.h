#pragma once

#include "engine/core/Math.h"
#include "engine/core/RingQueue.h"
#include "engine/scene/Component.h"

#include <cstddef>
#include <string_view>

// The dotted paths between obstacles, on a layer of their own. Paths are laid in climbing order
// and taken back oldest first (when the course retires the obstacle a path leaves from), and a
// dot taken back is reused by the next path laid, so a run of any length holds the dots of a
// few paths. The layer's children are, in order: dots taken back (off, waiting), dots below
// the screen (off) and dots shown. The bounce back or a camera move downwards brings the
// nearest of the ones below back on.
class PathDotCuller : public eng::Component {
public:
    // Canvas units below the screen's bottom edge that a dot may go before it is switched off.
    static constexpr float kMargin = 200;
    // Dots are laid this far apart, and none closer than kClearance to the path's end.
    static constexpr float kStep = 55;
    static constexpr float kClearance = 40;

    // Lays one path of dots (copies of `dotTemplate`, in this layer's local units) from `from`
    // towards `to`; a template that makes nothing ends the path where it is, as it stands.
    void LayPath(std::string_view dotTemplate, eng::Vector3 from, eng::Vector3 to);
    // Takes back the dots of the oldest path laid; nothing when none is left.
    void TakeBackOldestPath();
    // Makes spare dots until the layer holds `dots`, so that the paths of a run take those
    // rather than make their own mid-run.
    void Reserve(std::string_view dotTemplate, std::size_t dots);
    // The most dots one path `length` long is laid with.
    static std::size_t MostDotsAlong(float length);

    void LateUpdate() override;

private:
    eng::SceneObject* NextDot(std::string_view dotTemplate);

    eng::RingQueue<std::size_t> _paths; // dots per path, oldest first
    std::size_t _spare = 0;             // dots taken back, at the front of the children
    std::size_t _firstShown = 0;        // the first child not switched off
};
