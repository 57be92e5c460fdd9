/*
 * Passes each window to the installed drawing function, if there is one.
 */
#include "engine/debug/DebugGui.h"

namespace eng {
namespace {
DebugGui::WindowFn& Impl() {
    static DebugGui::WindowFn fn;
    return fn;
}
} // namespace

Rect DebugGui::Window(int id, Rect rect, std::string_view title,
                      const std::function<void()>& content) {
    if (Impl()) return Impl()(id, rect, title, content);
    // The content runs even when nothing is drawn, so its side effects happen headless too.
    if (content) content();
    return rect;
}

void DebugGui::SetImplementation(WindowFn fn) {
    Impl() = std::move(fn);
}

} // namespace eng
