/*
 * Holds a name for each of 32 layer numbers in a fixed array, where an unnamed slot is an empty
 * string.
 */
#include "engine/scene/Layers.h"

#include "engine/core/Log.h"

#include <array>

namespace eng {
namespace {
std::array<std::string, 32>& Names() {
    static std::array<std::string, 32> names = [] {
        std::array<std::string, 32> n;
        n[0] = "Default";
        n[5] = "UI";
        return n;
    }();
    return names;
}
} // namespace

void Layers::Define(int layer, std::string name) {
    if (layer < 0 || layer >= 32) {
        Log::Error("Layer numbers run from 0 to 31: " + std::to_string(layer));
        return;
    }
    // Names are not checked for duplicates: NameToLayer returns the lowest number that has the
    // name.
    Names()[static_cast<std::size_t>(layer)] = std::move(name);
}

int Layers::NameToLayer(std::string_view name) {
    auto& names = Names();
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Without the empty check, an empty name would match the first unnamed slot.
        if (!name.empty() && names[i] == name) return static_cast<int>(i);
    }
    return -1;
}

std::string Layers::LayerToName(int layer) {
    return layer >= 0 && layer < 32 ? Names()[static_cast<std::size_t>(layer)] : std::string();
}

} // namespace eng
