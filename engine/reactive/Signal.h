#pragma once

#include "engine/reactive/Subscription.h"

#include <functional>
#include <memory>
#include <vector>

namespace eng {

// A multicast notification without a value to remember (clicks, page changes, clip ends).
// Listeners run in subscription order; one may subscribe, dispose or invoke from inside a
// notification. A subscription outliving its signal is harmless.
template <class... Args> class Signal {
public:
    using Listener = std::function<void(Args...)>;

    Signal() = default;
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    Subscription Subscribe(Listener listener) {
        auto id = _nextId++;
        _listeners->push_back(
            {id, std::make_shared<Listener>(std::move(listener)), std::make_shared<bool>(true)});
        std::weak_ptr<Listeners> list = _listeners;
        return Subscription([list, id] {
            auto l = list.lock();
            if (!l) return;
            for (auto it = l->begin(); it != l->end(); ++it) {
                if (it->id == id) {
                    *it->alive = false; // a notification in progress skips it
                    l->erase(it);
                    return;
                }
            }
        });
    }

    void Invoke(Args... args) {
        auto snapshot = *_listeners;
        for (auto& entry : snapshot) {
            if (*entry.alive) (*entry.fn)(args...);
        }
    }

    std::size_t listenerCount() const { return _listeners->size(); }

private:
    struct Entry {
        unsigned long id;
        std::shared_ptr<Listener> fn;
        std::shared_ptr<bool> alive;
    };
    using Listeners = std::vector<Entry>;
    std::shared_ptr<Listeners> _listeners = std::make_shared<Listeners>();
    unsigned long _nextId = 1;
};

} // namespace eng
