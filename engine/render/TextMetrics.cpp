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

float TextMetrics::FittedFontSize(std::string_view text, float fontSize, bool bold, Vector2 box,
                                  bool wrap) {
    auto fits = [&](float size) {
        Vector2 need = Measure(text, size, bold, wrap ? box.x : 0);
        return need.x <= box.x + 0.5f && need.y <= box.y + 0.5f;
    };
    if (box.x <= 0 || box.y <= 0 || fits(fontSize)) return fontSize;
    if (fontSize <= kSmallestFittedSize || !fits(kSmallestFittedSize))
        return std::min(fontSize, kSmallestFittedSize);
    // Whole sizes, as the renderer makes glyphs at whole pixel sizes; fitting is monotonic
    // enough in the size for a bisection (wrapping may make a size or two fit out of turn).
    float low = kSmallestFittedSize, high = std::floor(fontSize);
    if (fits(high)) return high;
    while (high - low > 1) {
        float mid = std::floor((low + high) / 2);
        (fits(mid) ? low : high) = mid;
    }
    return low;
}

void TextMetrics::SetMeasurer(Measurer measurer) {
    Installed() = std::move(measurer);
}

} // namespace eng
