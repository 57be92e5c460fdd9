#pragma once

#include "engine/reactive/Subscription.h"

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace eng {

class SceneObject;

struct Unit {
    bool operator==(const Unit&) const = default;
};

namespace detail {
Subscription AddFrameStream(SceneObject& owner, std::function<void()> tick);
}

// A per-frame stream: fires once per frame while its object is active, through a chain of
// Where / Select / DistinctUntilChanged, into an action bound to the object's lifetime.
template <class T> class FrameStream {
public:
    using Sink = std::function<void(const T&)>;
    // Given the downstream sink, returns the sink that the previous stage feeds.
    using Bind = std::function<std::function<void()>(Sink)>;

    FrameStream(SceneObject& owner, Bind bind) : _owner(&owner), _bind(std::move(bind)) {}

    FrameStream Where(std::function<bool(const T&)> predicate) const {
        auto prev = _bind;
        return FrameStream(*_owner, [prev, predicate](Sink sink) {
            return prev([sink, predicate](const T& v) {
                if (predicate(v)) sink(v);
            });
        });
    }

    template <class F, class U = std::decay_t<std::invoke_result_t<F, const T&>>>
    FrameStream<U> Select(F map) const {
        auto prev = _bind;
        return FrameStream<U>(*_owner, [prev, map](typename FrameStream<U>::Sink sink) {
            return prev([sink, map](const T& v) { sink(map(v)); });
        });
    }

    // Passes the first value and then only values that differ from the one before.
    FrameStream DistinctUntilChanged() const {
        auto prev = _bind;
        return FrameStream(*_owner, [prev](Sink sink) {
            auto last = std::make_shared<std::optional<T>>();
            return prev([sink, last](const T& v) {
                if (*last && **last == v) return;
                *last = v;
                sink(v);
            });
        });
    }

    // Starts the stream; it ends with its object or when the subscription is disposed.
    Subscription Subscribe(Sink action) const {
        return detail::AddFrameStream(*_owner, _bind(std::move(action)));
    }

private:
    SceneObject* _owner;
    Bind _bind;
};

// The source of every per-frame stream of `owner`.
inline FrameStream<Unit> EveryUpdate(SceneObject& owner) {
    return FrameStream<Unit>(owner, [](FrameStream<Unit>::Sink sink) {
        return std::function<void()>([sink] { sink(Unit{}); });
    });
}

} // namespace eng
