#pragma once

#include <functional>
#include <memory>

namespace eng {

class SceneObject;

// A handle to one subscription. Dropping the handle keeps the subscription (it lives as long
// as its source); Dispose() ends it, and AddTo() ends it when a scene object is destroyed.
class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> dispose)
        : _dispose(std::make_shared<std::function<void()>>(std::move(dispose))) {}

    void Dispose() {
        if (_dispose && *_dispose) {
            auto f = std::move(*_dispose);
            *_dispose = nullptr;
            f();
        }
    }
    bool IsDisposed() const { return !_dispose || !*_dispose; }
    // Ends the subscription when `owner` is destroyed; returns *this for chaining.
    Subscription& AddTo(SceneObject& owner);

private:
    std::shared_ptr<std::function<void()>> _dispose;
};

} // namespace eng
