/*
 * Loads sprites, creates effects, moves object trees between layers and reads hex colours. A
 * failed load, creation or parse is logged and answered with null, an unchanged image or black, so
 * callers of the pointer results have to check them.
 */
#include "data/ResourceUtils.h"

#include "engine/core/Log.h"
#include "engine/scene/Layers.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Image.h"

#include <charconv>
#include <optional>
#include <string>

namespace Dovr {
namespace {
// The drawing layer effects are put on; named here, where the game first needs it.
const bool kEffectLayerNamed = (eng::Layers::Define(8, "Effect"), true);

// Copies the stretches between matches in a single pass, so a match formed by a removal stays:
// "00xx" without "0x" is "0x". `part` must not be empty, or the position would never advance.
std::string RemoveAll(std::string text, std::string_view part) {
    std::string out;
    for (std::size_t at = 0;;) {
        const std::size_t next = text.find(part, at);
        out.append(text, at, next == std::string::npos ? std::string::npos : next - at);
        if (next == std::string::npos) return out;
        at = next + part.size();
    }
}

// Reads two hex digits from `at` as a share of 255: "80" is 128, about 0.502. The caller makes
// sure that both characters exist.
std::optional<float> Byte(std::string_view digits, std::size_t at) {
    unsigned value = 0;
    const char* first = digits.data() + at;
    auto [end, ec] = std::from_chars(first, first + 2, value, 16);
    // Parsing stops at the first character that is no hex digit, so "8g" reads as 8 without an
    // error; the check of the end rejects it.
    if (ec != std::errc() || end != first + 2) return std::nullopt;
    return static_cast<float>(value) / 255.0f;
}
} // namespace

std::shared_ptr<eng::Sprite> ResourceUtils::ChangeSprite(std::string_view fileName) {
    auto sprite = eng::Resources::TryLoad<eng::Sprite>(fileName);
    if (!sprite) eng::Log::Debug("####> fileName Error: " + std::string(fileName));
    return sprite;
}

void ResourceUtils::ChangeSprite(eng::Image* image, std::string_view fileName) {
    // An empty name skips the load and gets its own message below.
    auto sprite = fileName.empty() ? nullptr : eng::Resources::TryLoad<eng::Sprite>(fileName);
    if (!image) {
        eng::Log::Debug("####> Image Empty!!!!");
    } else if (fileName.empty()) {
        eng::Log::Debug("####> String Empty!!!!");
    } else if (!sprite) {
        eng::Log::Debug("####> Sprite is null !!!!");
    } else {
        image->sprite = std::move(sprite);
    }
}

eng::SceneObject* ResourceUtils::CreateEffect(std::string_view fileName, eng::Transform* tr) {
    eng::SceneObject* effect = eng::SceneObject::Instantiate(fileName, tr);
    if (!effect) {
        eng::Log::Debug("####> Effect Null !!!!");
        return nullptr;
    }
    // The layer is set on each object separately, so the effect's children have to be moved as
    // well.
    ChangeLayers(effect, "Effect");
    return effect;
}

void ResourceUtils::ChangeLayers(eng::SceneObject* go, std::string_view name) {
    // The name is resolved once here; the walk down the tree uses the number.
    ChangeLayers(go, eng::Layers::NameToLayer(name));
}

void ResourceUtils::ChangeLayers(eng::SceneObject* go, int layer) {
    if (!go) return;
    go->SetLayer(layer);
    for (auto& child : go->children())
        ChangeLayers(child.get(), layer);
}

eng::Color ResourceUtils::HexToRgbColor(std::string_view hex) {
    const std::string digits = RemoveAll(RemoveAll(std::string(hex), "0x"), "#");
    // Exactly six or eight digits: a stray character after the colour is a typo to report,
    // not something to drop.
    if (digits.size() == 6 || digits.size() == 8) {
        // "#ff8000" gives 1, about 0.502 and 0, with alpha 1 as no fourth pair is present.
        auto r = Byte(digits, 0), g = Byte(digits, 2), b = Byte(digits, 4);
        auto a = digits.size() == 8 ? Byte(digits, 6) : std::optional<float>(1.0f);
        if (r && g && b && a) return {*r, *g, *b, *a};
    }
    eng::Log::Error("####> HexToRgbColor: \"" + std::string(hex) + "\" is not a colour");
    return eng::Color::black();
}

} // namespace Dovr
