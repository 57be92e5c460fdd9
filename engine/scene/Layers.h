#pragma once

#include <string>
#include <string_view>

namespace eng {

// Drawing layers by number (0..31) and name. "Default" is 0 and "UI" is 5; the game names
// the rest it uses at start-up.
class Layers {
public:
    static void Define(int layer, std::string name);
    // -1 for a name that is not defined.
    static int NameToLayer(std::string_view name);
    // Empty for a number that has no name.
    static std::string LayerToName(int layer);
};

} // namespace eng
