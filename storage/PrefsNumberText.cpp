/*
 * Converts numbers to and from text with std::to_chars and std::from_chars, which ignore the
 * locale. Both parsers share one template that accepts only a completely consumed text.
 */
#include "storage/PrefsNumberText.h"

#include <array>
#include <charconv>

namespace {

constexpr int floatDigits = 7;

template <class T> std::optional<T> ParseWhole(std::string_view text, auto... format) {
    T value{};
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, format...);
    // For "12a" parsing stops at the 'a', short of the end, so the result is empty rather than 12.
    if (error != std::errc() || stop != end) return std::nullopt;
    return value;
}

} // namespace

std::string PrefsNumberText::FormatInt(int value) {
    // The longest int, "-2147483648", takes 11 characters.
    std::array<char, 16> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), result.ptr);
}

std::string PrefsNumberText::FormatFloat(float value) {
    // to_chars' general form with a precision follows printf's %g rules in the C locale.
    std::array<char, 32> buffer{};
    // Seven digits keep the longest forms, such as "-1.234568E+07", at 13 characters, well inside
    // the buffer.
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::general, floatDigits);
    std::string text(buffer.data(), result.ptr);
    // ASCII only: std::toupper follows the process locale.
    for (char& c : text) {
        // This turns the exponent's 'e' and the words "inf" and "nan" into upper case.
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

std::optional<int> PrefsNumberText::ParseInt(std::string_view text) {
    return ParseWhole<int>(text, 10);
}

std::optional<float> PrefsNumberText::ParseFloat(std::string_view text) {
    return ParseWhole<float>(text, std::chars_format::general);
}
