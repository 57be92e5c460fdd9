/*
 * Stores a queue as _size consecutive slots that start at _head and wrap past the end of a vector.
 * Pushing writes just behind the last element and popping moves _head on, so elements stay in
 * place until the buffer has to grow. Indexing and iteration count from the front and leave the
 * wrapping to operator[].
 */
#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

namespace eng {

// A first-in, first-out queue in one buffer that keeps its room: once it has held its most,
// pushing and popping allocate nothing, where a std::deque frees and makes a block every few
// dozen turns. It doubles when full. A popped slot is reset to T(), so it holds nothing on.
template <class T> class RingQueue {
    // Holds a position counted from the front, not a slot, so it still names the same element
    // after Grow but the next one after pop_front.
    template <class Queue, class Value> class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = Value*;
        using reference = Value&;

        Iterator() = default;
        Iterator(Queue* queue, std::size_t index) : _queue(queue), _index(index) {}
        reference operator*() const { return (*_queue)[_index]; }
        pointer operator->() const { return &(*_queue)[_index]; }
        Iterator& operator++() {
            ++_index;
            return *this;
        }
        Iterator operator++(int) {
            Iterator before = *this;
            ++_index;
            return before;
        }
        // Compares positions alone, so both iterators must come from the same queue.
        bool operator==(const Iterator& other) const { return _index == other._index; }

    private:
        Queue* _queue = nullptr;
        std::size_t _index = 0;
    };

public:
    using value_type = T;
    using iterator = Iterator<RingQueue, T>;
    using const_iterator = Iterator<const RingQueue, const T>;

    bool empty() const { return _size == 0; }
    std::size_t size() const { return _size; }
    // Needs i < size(). With 8 slots and _head = 6, element 3 is in slot (6 + 3) % 8 = 1.
    T& operator[](std::size_t i) { return _slots[(_head + i) % _slots.size()]; }
    const T& operator[](std::size_t i) const { return _slots[(_head + i) % _slots.size()]; }
    T& front() { return (*this)[0]; }
    const T& front() const { return (*this)[0]; }
    T& back() { return (*this)[_size - 1]; }
    const T& back() const { return (*this)[_size - 1]; }

    // Taking the value by copy or move first lets a caller push an element of this same queue,
    // even when Grow then replaces the buffer.
    void push_back(T value) {
        // A new queue has 0 elements in 0 slots and so counts as full; growing first keeps the
        // modulo below from dividing by zero.
        if (_size == _slots.size()) Grow();
        _slots[(_head + _size) % _slots.size()] = std::move(value);
        ++_size;
    }
    template <class... Args> void emplace_back(Args&&... args) {
        push_back(T(std::forward<Args>(args)...));
    }
    // The queue must not be empty.
    void pop_front() {
        _slots[_head] = T();
        _head = (_head + 1) % _slots.size();
        --_size;
    }
    void clear() {
        while (!empty())
            pop_front();
    }

    iterator begin() { return {this, 0}; }
    iterator end() { return {this, _size}; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, _size}; }

private:
    void Grow() {
        std::vector<T> slots(std::max<std::size_t>(8, _slots.size() * 2));
        // Moves in queue order through the old _head and _slots, so it has to come before the
        // swap; the front then sits in slot 0. Capacities run 0, 8, 16, 32.
        for (std::size_t i = 0; i < _size; ++i)
            slots[i] = std::move((*this)[i]);
        _slots.swap(slots);
        _head = 0;
    }

    std::vector<T> _slots;
    std::size_t _head = 0;
    std::size_t _size = 0;
};

} // namespace eng
