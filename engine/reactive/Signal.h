#pragma once

#include "engine/reactive/Subscription.h"

#include <algorithm>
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
        _listeners->entries.push_back({id, std::make_shared<Listener>(std::move(listener)), true});
        std::weak_ptr<Listeners> list = _listeners;
        return Subscription([list, id] {
            auto l = list.lock();
            if (!l) return;
            auto& entries = l->entries;
            for (auto it = entries.begin(); it != entries.end(); ++it) {
                if (it->id == id) {
                    it->alive = false; // a notification in progress skips it
                    if (l->notifying == 0) entries.erase(it);
                    return;
                }
            }
        });
    }

    // Walks the listeners where they are, without a copy, so that a notification allocates
    // nothing: those subscribed meanwhile wait for the next one, and those disposed meanwhile
    // are skipped, then erased once the outermost notification is over.
    void Invoke(Args... args) {
        std::shared_ptr<Listeners> list = _listeners; // a listener may end the signal
        struct Depth {
            Listeners& l;
            explicit Depth(Listeners& l) : l(l) { ++l.notifying; }
            ~Depth() {
                if (--l.notifying == 0) std::erase_if(l.entries, [](auto& e) { return !e.alive; });
            }
        } depth(*list);
        const std::size_t count = list->entries.size();
        for (std::size_t i = 0; i < count; ++i) {
            if (!list->entries[i].alive) continue;
            std::shared_ptr<Listener> fn = list->entries[i].fn; // a subscription may move it
            (*fn)(args...);
        }
    }

    std::size_t listenerCount() const {
        return static_cast<std::size_t>(std::count_if(_listeners->entries.begin(),
                                                      _listeners->entries.end(),
                                                      [](auto& e) { return e.alive; }));
    }

private:
    struct Entry {
        unsigned long id;
        std::shared_ptr<Listener> fn;
        bool alive;
    };
    struct Listeners {
        std::vector<Entry> entries;
        int notifying = 0; // notifications under way
    };
    std::shared_ptr<Listeners> _listeners = std::make_shared<Listeners>();
    unsigned long _nextId = 1;
};

} // namespace eng
