#pragma once

// Included before every file of the browser build: what its C++ library (emscripten 3.1.6's)
// lacks of C++20 that the game uses. Floating-point from_chars and to_chars work as the
// standard's (no leading space or '+', the C locale; to_chars' plain form is the shortest text
// that reads back), through strtod and snprintf; atomic<shared_ptr> through the shared_ptr
// atomic functions; ranges::any_of over a range.

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>

namespace std {
namespace reefdash_web {
template <class T, class Parse>
from_chars_result ParseFloat(const char* first, const char* last, T& value, chars_format format,
                             Parse parse) {
    if (first == last || *first == '+' || *first == ' ' || (*first >= '\t' && *first <= '\r'))
        return {first, errc::invalid_argument};
    // strtod reads hexadecimal after "0x" only; from_chars' hex form has no prefix.
    std::string text(first, last);
    if (format == chars_format::hex)
        text.insert(text[0] == '-' ? 1 : 0, "0x");
    else if (text.size() > 1 && (text[1] == 'x' || text[1] == 'X') && text[0] == '0')
        text.resize(1); // "0x1" is the number 0 followed by "x1"
    char* stop = nullptr;
    errno = 0;
    const T parsed = parse(text.c_str(), &stop);
    const std::size_t used = static_cast<std::size_t>(stop - text.c_str()) -
                             (format == chars_format::hex && stop != text.c_str() ? 2 : 0);
    if (stop == text.c_str()) return {first, errc::invalid_argument};
    if (errno == ERANGE && std::isinf(parsed)) return {first + used, errc::result_out_of_range};
    value = parsed;
    return {first + used, errc{}};
}
} // namespace reefdash_web

inline from_chars_result from_chars(const char* first, const char* last, float& value,
                                    chars_format format = chars_format::general) {
    return reefdash_web::ParseFloat(first, last, value, format,
                                    [](const char* s, char** e) { return std::strtof(s, e); });
}
inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format format = chars_format::general) {
    return reefdash_web::ParseFloat(first, last, value, format,
                                    [](const char* s, char** e) { return std::strtod(s, e); });
}

namespace reefdash_web {
template <class T>
to_chars_result Print(char* first, char* last, T value, const char* form, int precision) {
    const std::size_t room = static_cast<std::size_t>(last - first);
    char buffer[64];
    const int n = std::snprintf(buffer, sizeof buffer, form, precision, static_cast<double>(value));
    if (n < 0 || static_cast<std::size_t>(n) > room) return {last, errc::value_too_large};
    std::copy(buffer, buffer + n, first);
    return {first + n, errc{}};
}
inline const char* Form(chars_format format) {
    return format == chars_format::fixed        ? "%.*f"
           : format == chars_format::scientific ? "%.*e"
           : format == chars_format::hex        ? "%.*a"
                                                : "%.*g";
}
// The fewest significant digits that read back as `value`, then the shorter of its fixed and
// scientific forms, fixed on a tie, as the standard's plain to_chars.
template <class T> to_chars_result Shortest(char* first, char* last, T value) {
    if (!std::isfinite(value)) return Print(first, last, value, "%.*g", 1);
    char scientific[64];
    int digits = 1, length = 0;
    for (; digits <= 17; ++digits) {
        length = std::snprintf(scientific, sizeof scientific, "%.*e", digits - 1,
                               static_cast<double>(value));
        T back{};
        from_chars(scientific, scientific + length, back);
        if (back == value) break;
    }
    const char* e = std::char_traits<char>::find(scientific, static_cast<std::size_t>(length), 'e');
    const int exponent = e ? std::atoi(e + 1) : 0;
    char fixed[400];
    const int fixedLength =
        std::snprintf(fixed, sizeof fixed, "%.*f", std::max(0, digits - 1 - exponent),
                      static_cast<double>(value));
    const bool useFixed = fixedLength > 0 && fixedLength <= length;
    const char* text = useFixed ? fixed : scientific;
    const std::size_t n = static_cast<std::size_t>(useFixed ? fixedLength : length);
    if (n > static_cast<std::size_t>(last - first)) return {last, errc::value_too_large};
    std::copy(text, text + n, first);
    return {first + n, errc{}};
}
} // namespace reefdash_web

inline to_chars_result to_chars(char* first, char* last, float value) {
    return reefdash_web::Shortest(first, last, value);
}
inline to_chars_result to_chars(char* first, char* last, double value) {
    return reefdash_web::Shortest(first, last, value);
}
inline to_chars_result to_chars(char* first, char* last, float value, chars_format format,
                                int precision) {
    return reefdash_web::Print(first, last, value, reefdash_web::Form(format), precision);
}
inline to_chars_result to_chars(char* first, char* last, double value, chars_format format,
                                int precision) {
    return reefdash_web::Print(first, last, value, reefdash_web::Form(format), precision);
}

template <class T> struct atomic<shared_ptr<T>> {
    atomic() = default;
    atomic(shared_ptr<T> value) : _value(std::move(value)) {}
    atomic(const atomic&) = delete;
    atomic& operator=(const atomic&) = delete;
    shared_ptr<T> load(memory_order order = memory_order_seq_cst) const {
        return atomic_load_explicit(&_value, order);
    }
    void store(shared_ptr<T> value, memory_order order = memory_order_seq_cst) {
        atomic_store_explicit(&_value, std::move(value), order);
    }
    shared_ptr<T> exchange(shared_ptr<T> value, memory_order order = memory_order_seq_cst) {
        return atomic_exchange_explicit(&_value, std::move(value), order);
    }
    operator shared_ptr<T>() const { return load(); }
    void operator=(shared_ptr<T> value) { store(std::move(value)); }

private:
    shared_ptr<T> _value;
};

namespace ranges {
inline constexpr auto any_of = [](auto&& range, auto predicate) {
    return std::any_of(std::begin(range), std::end(range), predicate);
};
} // namespace ranges
} // namespace std
