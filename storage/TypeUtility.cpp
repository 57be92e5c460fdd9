/*
 * Converts text between the program's UTF-8 and UTF-16 little-endian bytes. Writing takes two
 * passes over the same decoder: SizeOf counts the bytes, then FromValue fills a buffer of exactly
 * that size, so both must treat empty and invalid text alike. ToValue goes the other way, joining
 * surrogate pairs before it emits UTF-8. An empty text comes back as one space, not as empty.
 */
#include "storage/TypeUtility.h"

#include <string_view>

namespace TevoUtil {
namespace {

constexpr char32_t replacementCharacter = 0xFFFD;
constexpr std::string_view emptyTextStandIn = " ";

// The view points into `value` or a literal, so `value` must outlive it.
std::string_view Stored(const std::string& value) {
    return value.empty() ? emptyTextStandIn : std::string_view(value);
}

bool IsSurrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDFFF;
}

// Decodes one code point at `i` and moves past it; an invalid sequence yields U+FFFD and
// moves past its first byte only.
char32_t NextCodePoint(std::string_view text, std::size_t& i) {
    const auto lead = static_cast<std::uint8_t>(text[i++]);
    if (lead < 0x80) return lead;
    std::size_t extra = 0;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
    } else {
        return replacementCharacter;
    }
    static constexpr char32_t smallest[] = {0, 0x80, 0x800, 0x10000}; // refuses overlong forms
    // Keeps the lead byte's payload bits: mask 0x1F, 0x0F or 0x07 for 1, 2 or 3 extra bytes. E2 82
    // AC goes 0x2, 0x82, 0x20AC.
    char32_t code = lead & (0x7F >> (extra + 1));
    // `i` is already past the lead and at most the size, so the subtraction cannot wrap.
    if (text.size() - i < extra) return replacementCharacter;
    for (std::size_t k = 0; k < extra; ++k) {
        const auto next = static_cast<std::uint8_t>(text[i + k]);
        if ((next & 0xC0) != 0x80) return replacementCharacter;
        code = (code << 6) | (next & 0x3F);
    }
    if (code < smallest[extra] || code > 0x10FFFF || IsSurrogate(code)) return replacementCharacter;
    // Moves on only after every check has passed, so the bytes after a bad lead are decoded
    // afresh: E2 41 gives U+FFFD, then "A".
    i += extra;
    return code;
}

void AppendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

// Does no bounds check; FromValue's exact size test keeps these writes inside the buffer.
void PutUnit(ByteSpan out, std::size_t& at, char32_t unit) {
    out[at++] = static_cast<std::uint8_t>(unit & 0xFF);
    out[at++] = static_cast<std::uint8_t>(unit >> 8);
}

char32_t UnitAt(ByteView bytes, std::size_t at) {
    return static_cast<char32_t>(bytes[at] | (bytes[at + 1] << 8));
}

} // namespace

int TypeUtility<std::string>::SizeOf(const std::string& value) const {
    const std::string_view text = Stored(value);
    std::size_t units = 0;
    for (std::size_t i = 0; i < text.size();)
        units += NextCodePoint(text, i) >= 0x10000 ? 2 : 1;
    return static_cast<int>(units * 2);
}

void TypeUtility<std::string>::FromValue(const std::string& value, ByteSpan out) const {
    if (out.size() != static_cast<std::size_t>(SizeOf(value))) {
        throw EncDataError("Buffer is not valid");
    }
    const std::string_view text = Stored(value);
    std::size_t at = 0;
    for (std::size_t i = 0; i < text.size();) {
        const char32_t code = NextCodePoint(text, i);
        if (code >= 0x10000) {
            // U+1F600 leaves 0xF600 after the subtraction: the top ten bits give D83D, the low ten
            // DE00, stored as 3D D8 00 DE.
            PutUnit(out, at, 0xD800 + ((code - 0x10000) >> 10));
            PutUnit(out, at, 0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            PutUnit(out, at, code);
        }
    }
}

std::string TypeUtility<std::string>::ToValue(ByteView bytes, int startIndex, int length) const {
    if (length > 0) {
        // The sign test comes first because a negative index would turn huge as size_t. With
        // `length` 0 or less, startIndex is not looked at.
        if (startIndex < 0 || bytes.size() < static_cast<std::size_t>(startIndex) +
                                                 static_cast<std::size_t>(length)) {
            throw EncDataError("Buffer is not valid");
        }
        bytes =
            bytes.subspan(static_cast<std::size_t>(startIndex), static_cast<std::size_t>(length));
    }
    std::string text;
    text.reserve(bytes.size());
    std::size_t at = 0;
    for (; at + 1 < bytes.size(); at += 2) {
        const char32_t unit = UnitAt(bytes, at);
        // A high surrogate without a low one after it falls through to U+FFFD, and the next unit
        // is then read on its own.
        if (unit >= 0xD800 && unit <= 0xDBFF && at + 3 < bytes.size()) {
            const char32_t low = UnitAt(bytes, at + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                AppendUtf8(text, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                // Skips the low half; the loop's own step skips the high one.
                at += 2;
                continue;
            }
        }
        AppendUtf8(text, IsSurrogate(unit) ? replacementCharacter : unit);
    }
    if (at < bytes.size()) AppendUtf8(text, replacementCharacter); // odd trailing byte
    return text;
}

} // namespace TevoUtil
