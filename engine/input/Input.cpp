#include "engine/input/Input.h"

#include "engine/scene/SceneObject.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace eng {
namespace {
// Every list keeps its capacity from one tap to the next: routing a tap allocates nothing.
struct Queue {
    std::vector<PointerEvent> pointers;
    unsigned keys = 0;                                       // one bit per Key
    std::optional<bool> focused;                             // the last pushed, if any
    std::vector<std::pair<int, Ref<PointerTarget>>> pressed; // by pointer id
    std::vector<int> bestKey, key;                           // TopTargetAt's
};
Queue& Q() {
    static Queue q;
    return q;
}

auto FindPressed(Queue& q, int pointerId) {
    return std::find_if(q.pressed.begin(), q.pressed.end(),
                        [&](const auto& p) { return p.first == pointerId; });
}
} // namespace

PointerTarget::~PointerTarget() {
    if (World::HasCurrent()) World::Current().ListPointerTarget(this, false);
}

void PointerTarget::DrawOrderKey(std::vector<int>& key) const {
    const auto first = key.size();
    for (const SceneObject* n = &gameObject(); n; n = n->parentObject()) {
        int index = n->transform().GetSiblingIndex();
        // Objects kept across scene loads draw after the scene's own.
        if (!n->parentObject() && n->survivesSceneLoads()) index += 1 << 20;
        key.push_back(index);
    }
    std::reverse(key.begin() + static_cast<std::ptrdiff_t>(first), key.end());
}

void Input::PushPointer(PointerEvent event) {
    Q().pointers.push_back(event);
}
void Input::PushKey(Key key) {
    Q().keys |= Bit(key);
}

void Input::PushFocus(bool focused) {
    Q().focused = focused;
}

ReactiveProperty<bool>& Input::WindowFocused() {
    static ReactiveProperty<bool> focused{true};
    return focused;
}

void Input::Reset() {
    Q() = Queue{};
    WindowFocused().SetValue(true);
    _keysDown = 0;
    _pointerDown = false;
    _pointerPosition = {};
}

// Keys are made only once a second target is under the pointer.
PointerTarget* Input::TopTargetAt(Vector2 p) {
    auto& q = Q();
    PointerTarget* best = nullptr;
    bool bestKeyMade = false;
    for (PointerTarget* t : World::Current().pointerTargets()) {
        if (!t->raycastTarget || !t->HitTest(p)) continue;
        if (!best) {
            best = t;
            continue;
        }
        if (!bestKeyMade) {
            q.bestKey.clear();
            best->DrawOrderKey(q.bestKey);
            bestKeyMade = true;
        }
        q.key.clear();
        t->DrawOrderKey(q.key);
        if (q.key >= q.bestKey) {
            best = t;
            q.bestKey.swap(q.key);
        }
    }
    return best;
}

void Input::BeginFrame() {
    auto& q = Q();
    _keysDown = q.keys;
    q.keys = 0;
    if (q.focused) WindowFocused().SetValue(*std::exchange(q.focused, std::nullopt));
    _pointerDown = false;
    // Routed from a list of its own: a handler may push events (for the next frame) or reset.
    std::vector<PointerEvent> events;
    events.swap(q.pointers);
    for (const auto& e : events) {
        _pointerPosition = e.position;
        switch (e.phase) {
        case PointerEvent::Phase::Down: {
            _pointerDown = true;
            Ref<PointerTarget> target(TopTargetAt(e.position));
            if (auto it = FindPressed(q, e.pointerId); it != q.pressed.end()) {
                it->second = target;
            } else {
                q.pressed.emplace_back(e.pointerId, target);
            }
            if (target) target->OnPointerDown(e);
            break;
        }
        case PointerEvent::Phase::Move:
            if (auto it = FindPressed(q, e.pointerId); it != q.pressed.end() && it->second)
                it->second->OnDrag(e);
            break;
        case PointerEvent::Phase::Up: {
            auto it = FindPressed(q, e.pointerId);
            if (it == q.pressed.end()) break;
            Ref<PointerTarget> target = it->second;
            q.pressed.erase(it);
            if (!target) break;
            target->OnPointerUp(e);
            if (target && TopTargetAt(e.position) == target.get()) target->OnPointerClick(e);
            break;
        }
        }
    }
    // The list's capacity goes back to the queue unless a handler queued events meanwhile.
    events.clear();
    if (q.pointers.empty()) q.pointers.swap(events);
}

} // namespace eng
