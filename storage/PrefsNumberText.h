#pragma once

#include <optional>
#include <string>
#include <string_view>

// Text forms of numbers in protected entries, independent of the process locale.
// An int is plain decimal. A float is the general form with at most 7 significant digits:
// fixed notation for decimal exponents -5 < e < 7, otherwise scientific with an upper-case
// "E", a sign and at least two exponent digits; trailing zeros and a trailing point dropped
// (1 -> "1", 0.5 -> "0.5", 12345678 -> "1.234568E+07", 0.00001 -> "1E-05"). Non-finite
// values are "NAN", "INF" and "-INF"; negative zero is "-0".
// Parsing takes the whole text or nothing: no whitespace, no leading '+', no trailing junk;
// an int also refuses a value outside its range, a float one beyond the float range. A float
// accepts either case for the exponent letter and for INF and NAN.
class PrefsNumberText {
public:
    PrefsNumberText() = delete;

    static std::string FormatInt(int value);
    static std::string FormatFloat(float value);
    static std::optional<int> ParseInt(std::string_view text);
    static std::optional<float> ParseFloat(std::string_view text);
};
