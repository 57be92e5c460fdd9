#include "engine/input/Input.h"

#include "engine/scene/SceneObject.h"

#include <algorithm>
#include <map>

namespace eng {
namespace {
struct Queue {
    std::vector<PointerEvent> pointers;
    unsigned keys = 0;                         // one bit per Key
    std::map<int, Ref<PointerTarget>> pressed; // by pointer id
};
Queue& Q() {
    static Queue q;
    return q;
}

std::vector<int> HierarchyKey(const SceneObject& o) {
    std::vector<int> key;
    for (const SceneObject* n = &o; n; n = n->parentObject()) {
        int index = n->transform().GetSiblingIndex();
        // Objects kept across scene loads draw after the scene's own.
        if (!n->parentObject() && n->survivesSceneLoads()) index += 1 << 20;
        key.push_back(index);
    }
    std::reverse(key.begin(), key.end());
    return key;
}
} // namespace

std::vector<int> PointerTarget::DrawOrderKey() const {
    return HierarchyKey(gameObject());
}

void Input::PushPointer(PointerEvent event) {
    Q().pointers.push_back(event);
}
void Input::PushKey(Key key) {
    Q().keys |= Bit(key);
}

void Input::Reset() {
    Q() = Queue{};
    _keysDown = 0;
    _pointerDown = false;
    _pointerPosition = {};
}

PointerTarget* Input::TopTargetAt(Vector2 p) {
    PointerTarget* best = nullptr;
    std::vector<int> bestKey;
    for (PointerTarget* t : World::Current().ComponentsOfType<PointerTarget>()) {
        if (!t->raycastTarget || !t->isActiveAndEnabled() || !t->HitTest(p)) continue;
        auto key = t->DrawOrderKey();
        if (!best || key >= bestKey) {
            best = t;
            bestKey = std::move(key);
        }
    }
    return best;
}

void Input::BeginFrame() {
    auto& q = Q();
    _keysDown = q.keys;
    q.keys = 0;
    _pointerDown = false;
    auto events = std::move(q.pointers);
    q.pointers.clear();
    for (const auto& e : events) {
        _pointerPosition = e.position;
        switch (e.phase) {
        case PointerEvent::Phase::Down: {
            _pointerDown = true;
            Ref<PointerTarget> target(TopTargetAt(e.position));
            q.pressed[e.pointerId] = target;
            if (target) target->OnPointerDown(e);
            break;
        }
        case PointerEvent::Phase::Move:
            if (auto it = q.pressed.find(e.pointerId); it != q.pressed.end() && it->second)
                it->second->OnDrag(e);
            break;
        case PointerEvent::Phase::Up: {
            auto it = q.pressed.find(e.pointerId);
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
}

} // namespace eng
