/*
 * Checks the encrypted value holder from both sides: what its callers read back, and the bytes it
 * keeps in memory. ExposedEncData opens the protected holder so that a test can copy those bytes,
 * change them and put them back, while ErrorOf() turns a thrown EncDataError into text to compare.
 * The typed tests run once for each supported type with a pair of values from Samples; the rest
 * cover key bytes, text length, empty text and the underlying RoamValue buffer.
 */
#include "storage/EncData.h"

#include <array>
#include <gtest/gtest.h>
#include <limits>

namespace {

using namespace TevoUtil;
using Bytes = std::vector<std::uint8_t>;

// Reaches the holder as outside code editing memory would.
template <class T> class ExposedEncData : public EncData<T> {
public:
    using EncData<T>::EncData;
    using EncData<T>::Holder;

    // Returns a copy sized by DataSize(), so a test can edit it without touching the holder until
    // it calls SetValue().
    Bytes HeldBytes() {
        Bytes bytes(Holder().DataSize());
        Holder().GetValue(bytes);
        return bytes;
    }
};

// The text of the EncDataError that `action` raises, or "" when it raises none.
template <class F> std::string ErrorOf(F action) {
    // Just EncDataError is turned into text; another exception passes through and fails the test.
    try {
        action();
    } catch (const EncDataError& error) {
        return error.what();
    }
    return "";
}

// Declared without a body: a type added to SupportedTypes without its own samples fails to
// compile.
template <class T> struct Samples;
// The two values of a type have to differ, so that a read after the second write cannot pass with
// the first value; `a` is often a limit of the type's range.
template <> struct Samples<std::int16_t> {
    static constexpr std::int16_t a = std::numeric_limits<std::int16_t>::min(), b = 77;
};
template <> struct Samples<std::uint16_t> { static constexpr std::uint16_t a = 65535, b = 1; };
template <> struct Samples<std::int32_t> { static constexpr std::int32_t a = -123456789, b = 0; };
template <> struct Samples<std::uint32_t> {
    static constexpr std::uint32_t a = 4000000000u, b = 3;
};
template <> struct Samples<std::int64_t> {
    static constexpr std::int64_t a = std::numeric_limits<std::int64_t>::min(), b = 1;
};
template <> struct Samples<std::uint64_t> {
    static constexpr std::uint64_t a = std::numeric_limits<std::uint64_t>::max(), b = 9;
};
template <> struct Samples<bool> { static constexpr bool a = true, b = false; };
template <> struct Samples<float> { static constexpr float a = -1.5e-7f, b = 12345678.0f; };
template <> struct Samples<double> { static constexpr double a = 1e300, b = -0.25; };
template <> struct Samples<std::string> {
    // The fish is one character of four UTF-8 bytes and two UTF-16 units, so the text also tests
    // the conversion both ways.
    static inline const std::string a = "shark \U0001F988", b = "x";
};

template <class T> class EncDataOfEveryType : public testing::Test {};
using SupportedTypes =
    testing::Types<std::int16_t, std::uint16_t, std::int32_t, std::uint32_t, std::int64_t,
                   std::uint64_t, bool, float, double, std::string>;
TYPED_TEST_SUITE(EncDataOfEveryType, SupportedTypes);

TYPED_TEST(EncDataOfEveryType, ReadsBackEveryWriteUnderANewKeyEachTime) {
    ExposedEncData<TypeParam> data(Samples<TypeParam>::a);
    EXPECT_EQ(data.Value(), Samples<TypeParam>::a);

    data.SetValue(Samples<TypeParam>::b);
    // Taken after the first write of `b`: the writes below store the same value, so a difference
    // in the held bytes comes from the key.
    const Bytes first = data.HeldBytes();
    int changed = 0; // a one-byte form repeats 1 time in 255; never eight times in a row
    for (int i = 0; i < 8; ++i) {
        data.SetValue(Samples<TypeParam>::b);
        EXPECT_EQ(data.Value(), Samples<TypeParam>::b);
        changed += data.HeldBytes() != first;
    }
    EXPECT_GT(changed, 0);
}

TYPED_TEST(EncDataOfEveryType, AnyChangedHeldByteMakesTheReadFail) {
    ExposedEncData<TypeParam> data(Samples<TypeParam>::a);
    const Bytes original = data.HeldBytes();
    for (std::size_t i = 0; i < original.size(); ++i) {
        Bytes edited = original;
        // Flipping one bit always gives a different byte. Each round starts from the original
        // again, so exactly one byte is wrong at a time.
        edited[i] ^= 0x10;
        data.Holder().SetValue(edited);
        const auto read = [&] { (void)data.Value(); };
        EXPECT_EQ(ErrorOf(read), "encrypted data is corrupted") << "byte " << i;
        EXPECT_EQ(ErrorOf(read), "encrypted data is corrupted"); // the failed read changed nothing
    }
    // With the first bytes back the value reads again, which shows that the failed reads changed
    // neither the key nor the check value.
    data.Holder().SetValue(original);
    EXPECT_EQ(data.Value(), Samples<TypeParam>::a);
}

TEST(EncData, HolderOfAnotherLengthFailsTheRead) {
    ExposedEncData<double> data(2.0);
    // Four bytes cannot hold the eight of a double; the read must throw and not return a part of a
    // value.
    data.Holder().SetValue(Bytes(4, 0));
    EXPECT_THROW((void)data.Value(), EncDataError);
}

// Key bytes are drawn from 0 to 254: a text of U+0000 characters shows the key itself.
TEST(EncData, KeyBytesCoverZeroTo254AndNever255) {
    const std::string zeros(16, '\0'); // 32 UTF-16 bytes, one per key byte
    ExposedEncData<std::string> data(zeros);
    std::array<int, 256> seen{};
    // 1000 writes of 32 bytes give 32000 key bytes, about 125 for each of the 255 values, so a
    // value that never turns up is not down to chance.
    for (int write = 0; write < 1000; ++write) {
        data.SetValue(zeros);
        for (const std::uint8_t byte : data.HeldBytes())
            ++seen[byte];
    }
    EXPECT_EQ(seen[255], 0);
    for (int value = 0; value < 255; ++value)
        EXPECT_GT(seen[value], 0) << value;
    EXPECT_EQ(data.Value(), zeros);
}

TEST(EncData, SeparateInstancesUseSeparateKeys) {
    ExposedEncData<double> first(1.0);
    ExposedEncData<double> second(1.0);
    // Both hold 1.0, so different bytes can come only from different keys.
    EXPECT_NE(first.HeldBytes(), second.HeldBytes());
}

TEST(EncData, TextsUpTo256CodeUnitsAreAccepted) {
    const std::string emoji = "\U0001F988"; // two UTF-16 code units
    std::string emoji128;
    for (int i = 0; i < 128; ++i)
        emoji128 += emoji;
    // The limit counts UTF-16 units, not bytes or characters: 128 emoji are 512 bytes of UTF-8 but
    // 256 units and pass, while 255 letters and one emoji are 256 characters but 257 units and are
    // refused.
    const std::pair<std::string, bool> cases[] = {
        {std::string(256, 'a'), true}, {std::string(257, 'a'), false},         {emoji128, true},
        {emoji128 + "a", false},       {std::string(255, 'a') + emoji, false},
    };
    for (const auto& [text, accepted] : cases) {
        EncData<std::string> data("before");
        if (accepted) {
            data.SetValue(text);
            EXPECT_EQ(data.Value(), text);
            continue;
        }
        // Named again for the lambda: C++20 lets a lambda capture a structured binding, clang 14
        // does not yet.
        EXPECT_EQ(ErrorOf([&data, &value = text] { data.SetValue(value); }),
                  "string which is gonna be set is too long!")
            << text.size() << " bytes of UTF-8";
        EXPECT_EQ(data.Value(), "before"); // a refused write keeps the previous value
        // The constructor keeps the same limit as SetValue().
        EXPECT_THROW(EncData<std::string>{text}, EncDataError);
    }
}

TEST(EncData, EmptyTextIsStoredAsASpace) {
    EncData<std::string> data("");
    EXPECT_EQ(data.Value(), " ");
    // Another text in between, so the space read next comes from the second empty write and is not
    // left from the constructor.
    data.SetValue("abc");
    data.SetValue("");
    EXPECT_EQ(data.Value(), " ");
}

TEST(RoamValue, RefusesInvalidBuffersAndOverLongWrites) {
    RoamValue<double> holder;
    // A holder that was never written to has nothing to hash and says so, rather than returning a
    // number.
    EXPECT_EQ(ErrorOf([&] { (void)holder.HashValue(); }), "Buffer is not valid");

    const Bytes bytes{1, 2, 3, 4, 5, 6, 7, 8};
    holder.SetValue(bytes);
    const std::uint32_t check = holder.HashValue();
    // One byte short of the eight held: a copy that does not fit is refused, not cut off.
    Bytes out(7);
    EXPECT_EQ(ErrorOf([&] { holder.GetValue(out); }), "Buffer is not valid");

    // 512 bytes is the most a holder takes, even one for a double. The refused 513 leave the old
    // bytes and their hash as they were, which the reads below confirm.
    EXPECT_THROW(holder.SetValue(Bytes(513, 1)), EncDataError);
    out.resize(8);
    holder.GetValue(out);
    EXPECT_EQ(out, bytes);
    EXPECT_EQ(holder.HashValue(), check);

    holder.SetValue(Bytes(512, 1));
    EXPECT_EQ(holder.DataSize(), 512u);

    // Disposing brings the holder back to its unwritten state: no size, and hashing fails again.
    holder.Dispose();
    EXPECT_EQ(holder.DataSize(), 0u);
    EXPECT_THROW((void)holder.HashValue(), EncDataError);
}

} // namespace
