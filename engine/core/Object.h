#pragma once

#include <memory>
#include <type_traits>

namespace eng {

// Base of everything the scene graph owns. Its life token turns false when the engine
// destroys it, which is what every Ref tests.
class Object {
public:
    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() { *_alive = false; }

    bool IsAlive() const { return *_alive; }
    const std::shared_ptr<bool>& LifeToken() const { return _alive; }

private:
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// A weak handle: tests false once its object has been destroyed (the "null test").
template <class T> class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : _ptr(p), _alive(p ? p->LifeToken() : nullptr) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : Ref(other.get()) {}

    explicit operator bool() const { return _ptr && *_alive; }
    T* get() const { return *this ? _ptr : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    void reset() {
        _ptr = nullptr;
        _alive.reset();
    }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }

private:
    T* _ptr = nullptr;
    std::shared_ptr<bool> _alive;
};

} // namespace eng
