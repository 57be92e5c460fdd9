/*
 * Pins the byte form that DefaultTypeUtility gives each supported type, and how that form is read
 * back. Values pass through two helpers: BytesOf sizes a buffer with SizeOf and fills it with
 * FromValue, and ValueOf calls ToValue with a start index and length. Changing an expected byte
 * here means changing the format itself.
 */
#include "storage/TypeUtility.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using namespace TevoUtil;
using Bytes = std::vector<std::uint8_t>;

static_assert(IsSupportedType<std::int16_t> && IsSupportedType<std::uint16_t> &&
              IsSupportedType<std::int32_t> && IsSupportedType<std::uint32_t> &&
              IsSupportedType<std::int64_t> && IsSupportedType<std::uint64_t> &&
              IsSupportedType<bool> && IsSupportedType<float> && IsSupportedType<double> &&
              IsSupportedType<std::string>);
// Support is by exact type: a const int is refused although int is accepted.
static_assert(!IsSupportedType<char> && !IsSupportedType<std::int8_t> &&
              !IsSupportedType<long double> && !IsSupportedType<std::u16string> &&
              !IsSupportedType<const char*> && !IsSupportedType<const int>);

template <class T> Bytes BytesOf(const T& value) {
    const auto& utility = DefaultTypeUtility<T>();
    // FromValue fills a buffer supplied by the caller, so SizeOf has to give the exact byte count
    // beforehand.
    Bytes bytes(static_cast<std::size_t>(utility.SizeOf(value)));
    utility.FromValue(value, bytes);
    return bytes;
}

template <class T> T ValueOf(const Bytes& bytes, int startIndex = 0, int length = 0) {
    return DefaultTypeUtility<T>().ToValue(bytes, startIndex, length);
}

TEST(TypeUtility, ByteFormsAreLittleEndianAndTextIsUtf16) {
    EXPECT_EQ(BytesOf<std::int16_t>(-2), (Bytes{0xFE, 0xFF}));
    EXPECT_EQ(BytesOf<std::uint16_t>(0x1234), (Bytes{0x34, 0x12}));
    EXPECT_EQ(BytesOf<std::int32_t>(0x01020304), (Bytes{0x04, 0x03, 0x02, 0x01}));
    EXPECT_EQ(BytesOf<std::uint32_t>(0xA0B0C0D0u), (Bytes{0xD0, 0xC0, 0xB0, 0xA0}));
    EXPECT_EQ(BytesOf<std::int64_t>(-1), Bytes(8, 0xFF));
    EXPECT_EQ(BytesOf<std::uint64_t>(1), (Bytes{1, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(BytesOf(true), Bytes{1});
    EXPECT_EQ(BytesOf(false), Bytes{0});
    EXPECT_EQ(BytesOf(1.0f), (Bytes{0x00, 0x00, 0x80, 0x3F}));
    EXPECT_EQ(BytesOf(-2.0), (Bytes{0, 0, 0, 0, 0, 0, 0x00, 0xC0}));
    EXPECT_EQ(BytesOf(std::string("A\u20ac")), (Bytes{0x41, 0x00, 0xAC, 0x20}));
    // U+1F988 lies beyond 16 bits and becomes the surrogates D83E and DD88, each stored low byte
    // first.
    EXPECT_EQ(BytesOf(std::string("\U0001F988")), (Bytes{0x3E, 0xD8, 0x88, 0xDD}));
    // Empty text is written as one space, so it does not survive a round trip as empty.
    EXPECT_EQ(BytesOf(std::string()), (Bytes{0x20, 0x00}));
    // Invalid UTF-8 (a stray continuation byte, an overlong form) becomes U+FFFD.
    EXPECT_EQ(BytesOf(std::string("\x80\xC0\xAF")), (Bytes{0xFD, 0xFF, 0xFD, 0xFF, 0xFD, 0xFF}));
}

TEST(TypeUtility, ToValueReadsFromStartIndex) {
    EXPECT_EQ(ValueOf<std::int32_t>({9, 9, 0x04, 0x03, 0x02, 0x01}, 2), 0x01020304);
    EXPECT_EQ(ValueOf<double>(BytesOf(-2.0)), -2.0);
    EXPECT_TRUE(ValueOf<bool>({2}));
    EXPECT_FALSE(ValueOf<bool>({0}));
    // Starting at 1 leaves three of the four bytes an int32 needs.
    EXPECT_THROW(ValueOf<std::int32_t>({1, 2, 3, 4}, 1), EncDataError);
    EXPECT_THROW(ValueOf<std::int16_t>({1, 2}, -1), EncDataError);

    const Bytes text = BytesOf(std::string("ab\u00e9\U0001F988"));
    EXPECT_EQ(ValueOf<std::string>(text), "ab\u00e9\U0001F988");
    EXPECT_EQ(ValueOf<std::string>(text, 1, 0), "ab\u00e9\U0001F988"); // length 0: whole array
    // Start and length count bytes, not characters: offset 2 skips 'a', and four bytes cover two
    // UTF-16 units.
    EXPECT_EQ(ValueOf<std::string>(text, 2, 4), "b\u00e9");
    // The text is 10 bytes long, so 6 + 6 runs past its end and throws instead of being shortened.
    EXPECT_THROW(ValueOf<std::string>(text, 6, 6), EncDataError);
    // A lone surrogate and an odd trailing byte decode as U+FFFD.
    EXPECT_EQ(ValueOf<std::string>({0x3E, 0xD8, 0x41, 0x00, 0x42}), "\uFFFDA\uFFFD");
}

TEST(TypeUtility, SizeOfCountsUtf16BytesForTextAndArrayLengthForBytes) {
    EXPECT_EQ(DefaultTypeUtility<std::string>().SizeOf(std::string()), 2);
    EXPECT_EQ(DefaultTypeUtility<std::string>().SizeOf(std::string("a\U0001F988")), 6);
    EXPECT_EQ(DefaultTypeUtility<double>().SizeOf(0.0), 8);
    // For a byte array the answer is its own length, even though a bool takes one byte.
    EXPECT_EQ(DefaultTypeUtility<bool>().SizeOf(Bytes(5)), 5);
}

} // namespace
