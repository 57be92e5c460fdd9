#include "engine/render/TextMetrics.h"

#include <algorithm>
#include <cmath>

namespace eng {
namespace {
TextMetrics::Measurer& Installed() {
    static TextMetrics::Measurer measurer;
    return measurer;
}

Vector2 Estimate(std::string_view text, float fontSize, float wrapWidth) {
    float widest = 0, line = 0;
    int lines = 1;
    auto endLine = [&] {
        if (wrapWidth > 0 && line > wrapWidth) {
            lines += static_cast<int>(std::ceil(line / wrapWidth)) - 1;
            line = wrapWidth;
        }
        widest = std::max(widest, line);
        line = 0;
    };
    for (unsigned char c : text) {
        if (c == '\n') {
            endLine();
            ++lines;
        } else if (c < 0x80) {
            line += 0.5f * fontSize;
        } else if ((c & 0xC0) != 0x80) { // the lead byte of a multi-byte character
            line += fontSize;
        }
    }
    endLine();
    return {widest, lines * 1.2f * fontSize};
}
} // namespace

Vector2 TextMetrics::Measure(std::string_view text, float fontSize, bool bold, float wrapWidth) {
    if (text.empty() || fontSize <= 0) return {0, 0};
    if (Installed()) return Installed()(text, fontSize, bold, wrapWidth);
    return Estimate(text, fontSize, wrapWidth);
}

void TextMetrics::SetMeasurer(Measurer measurer) {
    Installed() = std::move(measurer);
}

} // namespace eng
