#pragma once

#include "storage/EncDataError.h"
#include "storage/RoamValue.h"
#include "storage/TypeUtility.h"

#include <array>
#include <cstdint>
#include <openssl/crypto.h>
#include <random>
#include <vector>

namespace TevoUtil {

// A value kept XOR-scrambled under a key that changes at every write, in a separate holder
// whose check value is verified on every read. Reads and writes of a number allocate nothing
// once the first write has sized the scratch buffer. Not thread-safe.
template <class T> class EncData {
    static_assert(IsSupportedType<T>, "Unsupport type!");

public:
    explicit EncData(const T& value) : _rand(std::random_device{}()) { SetValue(value); }
    ~EncData() {
        Cleanse(_secretKey);
        Cleanse(_tmpBuffer);
        _cryptoValue.Dispose();
    }
    EncData(const EncData&) = delete;
    EncData& operator=(const EncData&) = delete;

    // Throws EncDataError when the held bytes were changed behind this object's back.
    T Value() const {
        if (_cryptoValue.HashValue() != _hashValue) {
            throw EncDataError("encrypted data is corrupted");
        }
        const ScratchWipe wipe{_tmpBuffer};
        _tmpBuffer.resize(_cryptoValue.DataSize());
        _cryptoValue.GetValue(_tmpBuffer);
        Scramble(_tmpBuffer, _secretKey);
        return _typeUtility.ToValue(_tmpBuffer, 0, 0);
    }

    // Throws EncDataError for a byte form over 512 bytes; the previous value then stays.
    void SetValue(const T& value) {
        Key key;
        const ScratchWipe wipe{_tmpBuffer, key};
        GetKey(key);
        Encrypt(key, value);
        _cryptoValue.SetValue(_tmpBuffer);
        _secretKey = key;
        _hashValue = _cryptoValue.HashValue();
    }

protected:
    friend struct EncDataTestAccess; // defined by tests only
    RoamValue<T>& Holder() { return _cryptoValue; }

private:
    static constexpr std::size_t _keyLength = 32;
    using Key = std::array<std::uint8_t, _keyLength>;

    static void Cleanse(ByteSpan bytes) {
        if (!bytes.empty()) OPENSSL_cleanse(bytes.data(), bytes.size());
    }

    // Zeroes the scratch buffer (and a key copy) on every way out, including a throw.
    struct ScratchWipe {
        std::vector<std::uint8_t>& buffer;
        ByteSpan extra{};
        ~ScratchWipe() {
            Cleanse(buffer);
            Cleanse(extra);
        }
    };

    static void Scramble(ByteSpan bytes, const Key& key) {
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] ^= key[i % _keyLength];
    }

    void GetKey(Key& key) {
        std::uniform_int_distribution<int> byte(0, 254);
        for (auto& k : key)
            k = static_cast<std::uint8_t>(byte(_rand));
    }

    void Encrypt(const Key& key, const T& value) {
        _tmpBuffer.resize(static_cast<std::size_t>(_typeUtility.SizeOf(value)));
        _typeUtility.FromValue(value, _tmpBuffer);
        Scramble(_tmpBuffer, key);
    }

    Key _secretKey{};
    std::mt19937 _rand;
    RoamValue<T> _cryptoValue;
    const ITypeUtility<T>& _typeUtility = DefaultTypeUtility<T>();
    mutable std::vector<std::uint8_t> _tmpBuffer;
    std::uint32_t _hashValue = 0;
};

} // namespace TevoUtil
