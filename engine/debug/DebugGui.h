#pragma once

#include "engine/core/Math.h"

#include <functional>
#include <string_view>

namespace eng {

// The immediate-mode debug layer: windows drawn during the GUI pass. Without a drawing
// backend (headless) a window draws nothing and keeps its rectangle; a backend that can
// draw and drag windows installs its own implementation.
class DebugGui {
public:
    using WindowFn = std::function<Rect(int id, Rect rect, std::string_view title,
                                        const std::function<void()>& content)>;
    // Draws a window and its content; returns its rectangle, moved if the user dragged it.
    static Rect Window(int id, Rect rect, std::string_view title,
                       const std::function<void()>& content);
    static void SetImplementation(WindowFn fn);
};

} // namespace eng
