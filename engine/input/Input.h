#pragma once

#include "engine/core/Math.h"
#include "engine/reactive/ReactiveProperty.h"
#include "engine/scene/Component.h"

#include <vector>

namespace eng {

// A pointer (mouse or touch) event in canvas units: 720 x 1280, origin bottom-left, y up.
struct PointerEvent {
    enum class Phase { Down, Move, Up };
    Phase phase = Phase::Down;
    int pointerId = 0;
    Vector2 position;
};

// Something pointer events can land on. Each event goes to the top-most target under it;
// a click is a press and release on the same target.
class PointerTarget : public Component {
public:
    // The world's list of targets never holds a destroyed one, whichever way it went.
    ~PointerTarget() override;
    bool raycastTarget = true;

    virtual bool HitTest(Vector2 canvasPoint) const = 0;
    // Appends the target's key to `key`. Keys compare lexicographically: a larger key is drawn
    // later, so it is on top. By default the hierarchy order; the UI layer puts its canvas
    // order in front. Written into the caller's list, so that a tap reuses its buffers.
    virtual void DrawOrderKey(std::vector<int>& key) const;

    virtual void OnPointerDown(const PointerEvent&) {}
    virtual void OnPointerUp(const PointerEvent&) {}
    virtual void OnPointerClick(const PointerEvent&) {}
    virtual void OnDrag(const PointerEvent&) {}
};

// The keys the game answers. Back is Escape on a desktop and the system back on a phone; Space
// and Enter (either Enter key) are the one-key stand-ins for a tap or a confirmation.
enum class Key { Back, Left, Right, Space, Enter };
inline bool IsConfirmKey(Key key) {
    return key == Key::Space || key == Key::Enter;
}

// Input as the game reads it during a frame. Backends (and tests) push events; the frame
// loop routes them at the start of the frame.
class Input {
public:
    static bool GetKeyDown(Key key) { return _keysDown & Bit(key); }
    static bool GetBackKeyDown() { return GetKeyDown(Key::Back); }
    static bool ConfirmKeyDown() { return GetKeyDown(Key::Space) || GetKeyDown(Key::Enter); }
    // A pointer went down this frame, wherever it landed.
    static bool GetPointerDown() { return _pointerDown; }
    static Vector2 pointerPosition() { return _pointerPosition; }

    static void PushPointer(PointerEvent event);
    static void PushKey(Key key);
    static void PushBackKey() { PushKey(Key::Back); }
    // The window gained or lost the player: focus lost or minimised is false. Applied to
    // WindowFocused() when the frame's input is routed, so its listeners run inside a frame.
    static void PushFocus(bool focused);
    // Whether the window has the player. Only the window backend pushes changes: on every other
    // output it stays true. Reset() sets it back to true (telling its listeners).
    static ReactiveProperty<bool>& WindowFocused();

    // Routes the queued events to their targets; flags hold until the next call.
    static void BeginFrame();
    static void Reset();
    // The target a pointer at `p` would land on, or null.
    static PointerTarget* TopTargetAt(Vector2 p);

private:
    static unsigned Bit(Key key) { return 1u << static_cast<unsigned>(key); }

    static inline unsigned _keysDown = 0; // one bit per Key
    static inline bool _pointerDown = false;
    static inline Vector2 _pointerPosition;
};

} // namespace eng
