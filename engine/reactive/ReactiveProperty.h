#pragma once

#include "engine/reactive/Subscription.h"

#include <functional>
#include <memory>
#include <vector>

namespace eng {

// An observable value: subscribing delivers the current value at once, and every later change
// is delivered to each subscriber in subscription order. Setting an equal value notifies
// nobody. Subscribers may subscribe, dispose or set the value from inside a notification.
template <class T> class ReactiveProperty {
public:
    using Observer = std::function<void(const T&)>;

    ReactiveProperty() : _value{} {}
    explicit ReactiveProperty(T initial) : _value(std::move(initial)) {}
    virtual ~ReactiveProperty() { _observers->clear(); }
    ReactiveProperty(const ReactiveProperty&) = delete;
    ReactiveProperty& operator=(const ReactiveProperty&) = delete;

    virtual T Value() const { return _value; }
    virtual void SetValue(const T& value) { SetValueAndNotify(value); }

    Subscription Subscribe(Observer observer) {
        auto id = _nextId++;
        Entry entry{id, std::make_shared<Observer>(std::move(observer)),
                    std::make_shared<bool>(true)};
        _observers->push_back(entry);
        (*entry.fn)(_value);
        std::weak_ptr<Observers> list = _observers;
        return Subscription([list, id] {
            if (auto l = list.lock()) {
                for (auto it = l->begin(); it != l->end(); ++it) {
                    if (it->id == id) {
                        *it->alive = false; // a notification in progress skips it
                        l->erase(it);
                        break;
                    }
                }
            }
        });
    }

    std::size_t ObserverCount() const { return _observers->size(); }

protected:
    // Stores and notifies when the value differs; derived holders call it after their own write.
    void SetValueAndNotify(const T& value) {
        if (value == _value) return;
        _value = value;
        auto snapshot = *_observers;
        for (auto& entry : snapshot) {
            if (*entry.alive) (*entry.fn)(_value);
        }
    }

private:
    struct Entry {
        unsigned long id;
        std::shared_ptr<Observer> fn;
        std::shared_ptr<bool> alive;
    };
    using Observers = std::vector<Entry>;
    T _value;
    std::shared_ptr<Observers> _observers = std::make_shared<Observers>();
    unsigned long _nextId = 1;
};

} // namespace eng
