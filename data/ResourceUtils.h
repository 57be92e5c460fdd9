#pragma once

#include "engine/core/Math.h"

#include <string_view>

namespace Dovr {

class ResourceUtils {
public:
    // "#rrggbb", "0xrrggbb" or "rrggbbaa" (every "0x" and "#" is dropped first). Fewer than
    // six hex digits or a character that is no hex digit: logged, opaque black.
    static eng::Color HexToRgbColor(std::string_view hex);
};

} // namespace Dovr
