#pragma once

#include "engine/core/Log.h"

#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace Dovr {

// A keyed index of table records that remembers insertion order. It owns copies of the
// records; a deque keeps them at stable addresses, so pointers from Get stay valid while
// later assets add rows. T names its text form in T::TypeName.
template <class T> class SpreadDictinaryTemplete {
public:
    void Add(const std::string& key, const T& data) {
        if (key.empty()) return;
        if (_dictionary.contains(key)) {
            eng::Log::Error("key already exist :" + key + " : data :" + std::string(T::TypeName));
            return;
        }
        _records.push_back(data);
        _dictionary.emplace(key, &_records.back());
    }

    void AddAll(const std::vector<T>& records) {
        for (const auto& record : records)
            Add(record.uid, record);
    }

    // None is nullptr; a missing key is not an error here.
    const T* Get(std::string_view key) const {
        auto it = _dictionary.find(key);
        return it == _dictionary.end() ? nullptr : it->second;
    }

    std::vector<T> EnumerateList() const { return {_records.begin(), _records.end()}; }

    // The records in insertion order, for walks that need no copy.
    const std::deque<T>& Records() const { return _records; }

    // Indexes live for the process; tests empty them between cases.
    void ClearForTests() {
        _dictionary.clear();
        _records.clear();
    }

private:
    std::deque<T> _records;
    std::map<std::string, const T*, std::less<>> _dictionary;
};

} // namespace Dovr
