#pragma once

#include "storage/EncDataError.h"
#include "storage/TypeUtility.h"

#include <algorithm>
#include <cstdint>
#include <openssl/crypto.h>
#include <vector>

namespace TevoUtil {

// Holds the scrambled bytes of one protected value, at most 512 of them. A refused write
// leaves the held bytes as they were.
template <class T> class RoamValue {
    static_assert(IsSupportedType<T>, "Unsupport type!");

public:
    static constexpr std::size_t _maxDataSize = 512;

    RoamValue() = default;
    ~RoamValue() { Dispose(); }
    RoamValue(const RoamValue&) = delete;
    RoamValue& operator=(const RoamValue&) = delete;

    void SetValue(ByteView bytes) {
        if (bytes.size() > _maxDataSize) {
            throw EncDataError("string which is gonna be set is too long!");
        }
        if (bytes.size() != _dataSize) {
            Dispose();
            _buffers.assign(bytes.size(), 0);
            _dataSize = bytes.size();
        }
        std::copy(bytes.begin(), bytes.end(), _buffers.begin());
    }

    void GetValue(ByteSpan bytes) const {
        if (bytes.size() != _dataSize) throw EncDataError("Buffer is not valid");
        std::copy(_buffers.begin(), _buffers.end(), bytes.begin());
    }

    std::size_t DataSize() const { return _dataSize; }

    // FNV-1a over the held bytes in order: any single changed byte changes the result.
    std::uint32_t HashValue() const {
        if (_dataSize == 0) throw EncDataError("Buffer is not valid");
        std::uint32_t hash = 2166136261u;
        for (const std::uint8_t byte : _buffers)
            hash = (hash ^ byte) * 16777619u;
        return hash;
    }

    void Dispose() {
        if (!_buffers.empty()) OPENSSL_cleanse(_buffers.data(), _buffers.size());
        _buffers = {};
        _dataSize = 0;
    }

private:
    std::size_t _dataSize = 0;
    std::vector<std::uint8_t> _buffers;
};

} // namespace TevoUtil
