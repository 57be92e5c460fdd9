#pragma once

#include "storage/EncDataError.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <type_traits>

namespace TevoUtil {

template <class T>
inline constexpr bool IsSupportedType =
    std::is_same_v<T, std::int16_t> || std::is_same_v<T, std::uint16_t> ||
    std::is_same_v<T, std::int32_t> || std::is_same_v<T, std::uint32_t> ||
    std::is_same_v<T, std::int64_t> || std::is_same_v<T, std::uint64_t> ||
    std::is_same_v<T, bool> || std::is_same_v<T, float> || std::is_same_v<T, double> ||
    std::is_same_v<T, std::string>;

using ByteView = std::span<const std::uint8_t>;
using ByteSpan = std::span<std::uint8_t>;

// Byte form of a value. FromValue writes into a buffer of exactly SizeOf(value) bytes so that
// callers can reuse one buffer and numbers convert without allocating.
template <class T> class ITypeUtility {
public:
    virtual ~ITypeUtility() = default;
    virtual void FromValue(const T& value, ByteSpan out) const = 0;
    virtual T ToValue(ByteView bytes, int startIndex, int length) const = 0;
    virtual int SizeOf(const T& value) const = 0;
    virtual int SizeOf(ByteView bytes) const = 0;
};

// Numbers and bool: little-endian (IEEE 754 for floats); bool is one byte, 1 or 0, read as
// true for any byte but 0. `length` is ignored: a number always takes its own size.
template <class T> class TypeUtility final : public ITypeUtility<T> {
    static_assert(IsSupportedType<T>, "Unsupport type!");
    static_assert(std::endian::native == std::endian::little, "byte forms are little-endian");

public:
    void FromValue(const T& value, ByteSpan out) const override {
        if (out.size() != sizeof(T)) throw EncDataError("Buffer is not valid");
        if constexpr (std::is_same_v<T, bool>) {
            out[0] = value ? 1 : 0;
        } else {
            std::memcpy(out.data(), &value, sizeof(T));
        }
    }
    T ToValue(ByteView bytes, int startIndex, int) const override {
        if (startIndex < 0 || bytes.size() < static_cast<std::size_t>(startIndex) + sizeof(T)) {
            throw EncDataError("Buffer is not valid");
        }
        if constexpr (std::is_same_v<T, bool>) {
            return bytes[static_cast<std::size_t>(startIndex)] != 0;
        } else {
            T value;
            std::memcpy(&value, bytes.data() + startIndex, sizeof(T));
            return value;
        }
    }
    int SizeOf(const T&) const override { return static_cast<int>(sizeof(T)); }
    int SizeOf(ByteView bytes) const override { return static_cast<int>(bytes.size()); }
};

// Text: UTF-8 in the program, UTF-16 little-endian as bytes. An empty text is stored as " ".
// Invalid UTF-8 and unpaired surrogates become U+FFFD.
template <> class TypeUtility<std::string> final : public ITypeUtility<std::string> {
public:
    void FromValue(const std::string& value, ByteSpan out) const override;
    // With `length` 0 or less the whole array is decoded, else `length` bytes from startIndex.
    std::string ToValue(ByteView bytes, int startIndex, int length) const override;
    int SizeOf(const std::string& value) const override;
    int SizeOf(ByteView bytes) const override { return static_cast<int>(bytes.size()); }
};

template <class T> const ITypeUtility<T>& DefaultTypeUtility() {
    static const TypeUtility<T> utility;
    return utility;
}

} // namespace TevoUtil
