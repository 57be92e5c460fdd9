#pragma once

#include "engine/reactive/Signal.h"
#include "engine/reactive/Subscription.h"

#include <functional>

namespace eng {

// An observable value: subscribing delivers the current value at once, and every later change
// is delivered to each subscriber in subscription order. Setting an equal value notifies
// nobody. Subscribers may subscribe, dispose or set the value from inside a notification.
template <class T> class ReactiveProperty {
public:
    using Observer = std::function<void(const T&)>;

    ReactiveProperty() : _value{} {}
    explicit ReactiveProperty(T initial) : _value(std::move(initial)) {}
    virtual ~ReactiveProperty() = default;
    ReactiveProperty(const ReactiveProperty&) = delete;
    ReactiveProperty& operator=(const ReactiveProperty&) = delete;

    virtual T Value() const { return _value; }
    virtual void SetValue(const T& value) { SetValueAndNotify(value); }

    // The observer that is kept is the one that saw the current value, so one with state of
    // its own (a "first call" flag) keeps it.
    Subscription Subscribe(Observer observer) {
        observer(_value);
        return _changed.Subscribe(std::move(observer));
    }

    std::size_t ObserverCount() const { return _changed.listenerCount(); }

protected:
    // Stores and notifies when the value differs; derived holders call it after their own write.
    void SetValueAndNotify(const T& value) {
        if (value == _value) return;
        _value = value;
        _changed.Invoke(_value);
    }

private:
    T _value;
    Signal<const T&> _changed;
};

} // namespace eng
