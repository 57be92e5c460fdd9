// What web/include/LibraryGaps.h stands in for, against the standard's answers: the browser
// build's numbers (scores, stored floats, tables) go through these. Built by the web build
// (cmake/WebSite.cmake) for node; prints each failing case and exits 1 if any.

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {
// Shared by both halves of the run: Expect raises it and main turns any nonzero count into exit
// code 1.
int failures = 0;

// Returns after a failure instead of stopping, so one run reports every failing case.
void Expect(bool ok, const std::string& what) {
    if (!ok) {
        std::printf("FAIL %s\n", what.c_str());
        ++failures;
    }
}

// Narrows to float before the call, since the overload picks how many digits are needed: 1.0 / 3
// reads back from 8 digits as a float but takes 16 as a double. The text ends at r.ptr, as
// to_chars writes no terminator.
std::string Shortest(double value, bool asFloat) {
    char buffer[64];
    const auto r = asFloat
                       ? std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(value))
                       : std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, r.ptr);
}
} // namespace

int main() {
    // The shortest text that reads back, fixed unless scientific is shorter.
    const struct {
        double value;
        const char* asFloat;
        const char* asDouble;
    } shortest[] = {{60, "60", "60"},
                    {0.1, "0.1", "0.1"},
                    {1234.5, "1234.5", "1234.5"},
                    {1e20, "1e+20", "1e+20"},
                    {100, "100", "100"},
                    {0.000123, "0.000123", "0.000123"},
                    {-2.5, "-2.5", "-2.5"},
                    {1e-7, "1e-07", "1e-07"},
                    {0, "0", "0"},
                    {1.0 / 3, "0.33333334", "0.3333333333333333"}};
    // Texts are compared exactly, so the choice of form counts too: 0.000123 and 1.23e-04 are both
    // 8 characters and the tie goes to fixed, while 1e20 in fixed form would take 21 characters
    // against 5.
    for (const auto& c : shortest) {
        Expect(Shortest(c.value, true) == c.asFloat,
               "to_chars(float " + std::to_string(c.value) + ") = " + Shortest(c.value, true));
        Expect(Shortest(c.value, false) == c.asDouble,
               "to_chars(double " + std::to_string(c.value) + ") = " + Shortest(c.value, false));
    }
    char small[2];
    Expect(std::to_chars(small, small + 2, 1234.5f).ec == std::errc::value_too_large,
           "to_chars into too small a buffer");
    char general[32];
    // Seven significant digits round away the float's error (0.1f is about 0.1000000015), and the
    // general form then drops the trailing zeros, leaving "0.1".
    const auto g = std::to_chars(general, general + 32, 0.1f, std::chars_format::general, 7);
    Expect(std::string(general, g.ptr) == "0.1", "to_chars(0.1f, general, 7)");

    // Reading: the whole match, no leading space or '+', hex only when asked, no "0x" prefix.
    const struct {
        const char* text;
        std::chars_format format;
        std::errc error;
        // Compared only when no error is expected; the 0 in the error rows is a filler.
        double value;
        // Characters consumed, ignored for invalid_argument. An out-of-range number still counts:
        // "1e999" is consumed whole, so 5.
        std::size_t used;
    } reads[] = {{"1.5", std::chars_format::general, {}, 1.5, 3},
                 {"-0.25x", std::chars_format::general, {}, -0.25, 5},
                 {"1.5e", std::chars_format::general, {}, 1.5, 3},
                 {"0x1p3", std::chars_format::general, {}, 0, 1},
                 {"1p3", std::chars_format::hex, {}, 8, 3},
                 {" 1", std::chars_format::general, std::errc::invalid_argument, 0, 0},
                 {"+1", std::chars_format::general, std::errc::invalid_argument, 0, 0},
                 {"", std::chars_format::general, std::errc::invalid_argument, 0, 0},
                 {"abc", std::chars_format::general, std::errc::invalid_argument, 0, 0},
                 {"1e999", std::chars_format::general, std::errc::result_out_of_range, 0, 5}};
    for (const auto& c : reads) {
        // Starts at 0 so that the message below has a defined number to print when the parse fails
        // and leaves it untouched.
        double value = 0;
        const auto r = std::from_chars(c.text, c.text + std::strlen(c.text), value, c.format);
        const std::size_t used = static_cast<std::size_t>(r.ptr - c.text);
        // Exact equality is fine here because 1.5, -0.25, 0 and 8 (hex "1p3" is 1 times 2 to the
        // 3rd) have exact binary forms.
        Expect(r.ec == c.error && (c.error != std::errc{} || value == c.value) &&
                   (c.error == std::errc::invalid_argument || used == c.used),
               std::string("from_chars(\"") + c.text + "\") = " + std::to_string(value) +
                   " after " + std::to_string(used));
    }
    std::printf("%s\n", failures ? "library gaps: failures above" : "library gaps: all cases pass");
    return failures ? 1 : 0;
}
