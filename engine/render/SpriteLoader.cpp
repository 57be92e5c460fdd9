/*
 * Turns picture bytes into a Sprite by reading the size from the header and keeping the bytes
 * undecoded. LoadFile, which Resources calls once it is registered, picks the format from the file
 * extension and hands the bytes to SpriteFromBytes. That runs the size reader for the format; both
 * readers answer with a success flag and two out parameters. The range is checked in
 * SpriteFromBytes alone, so a reader may return true with an unusable size.
 */
#include "engine/render/SpriteLoader.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>
#include <string_view>

namespace eng {
namespace {
constexpr float kMaxSide = 16384;

// The value of attribute `name` inside one tag's text, or nothing.
std::optional<std::string_view> Attribute(std::string_view tag, std::string_view name) {
    // A hit counts only as a whole attribute name: "width" inside "stroke-width" has no space
    // before it, so the search moves on. A value whose quote never closes ends the search.
    for (std::size_t at = tag.find(name); at != std::string_view::npos;
         at = tag.find(name, at + 1)) {
        bool startsWord = at > 0 && std::isspace(static_cast<unsigned char>(tag[at - 1]));
        std::size_t eq = tag.find_first_not_of(" \t\r\n", at + name.size());
        if (!startsWord || eq == std::string_view::npos || tag[eq] != '=') continue;
        std::size_t open = tag.find_first_not_of(" \t\r\n", eq + 1);
        if (open == std::string_view::npos || (tag[open] != '"' && tag[open] != '\'')) continue;
        std::size_t close = tag.find(tag[open], open + 1);
        if (close == std::string_view::npos) return std::nullopt;
        return tag.substr(open + 1, close - open - 1);
    }
    return std::nullopt;
}

// Leading number of `text`; `rest` gets what follows it.
std::optional<float> Number(std::string_view text, std::string_view& rest) {
    // Leading commas are skipped too, so repeated calls can walk a list such as "0,0 200 100".
    std::size_t start = text.find_first_not_of(" \t\r\n,");
    if (start == std::string_view::npos) return std::nullopt;
    float value = 0;
    auto [end, ec] = std::from_chars(text.data() + start, text.data() + text.size(), value);
    if (ec != std::errc() || !std::isfinite(value)) return std::nullopt;
    rest = text.substr(static_cast<std::size_t>(end - text.data()));
    return value;
}

// A length in user units: a plain number or one in "px". Percentages and other units are
// left to the viewBox.
std::optional<float> Length(std::optional<std::string_view> attr) {
    if (!attr) return std::nullopt;
    std::string_view unit;
    auto value = Number(*attr, unit);
    // When Number fails, unit is still empty; the test on value is what refuses it.
    std::size_t first = unit.find_first_not_of(" \t"), last = unit.find_last_not_of(" \t");
    unit =
        first == std::string_view::npos ? std::string_view() : unit.substr(first, last - first + 1);
    if (!value || !(unit.empty() || unit == "px")) return std::nullopt;
    return value;
}

bool SizeFromSvg(std::string_view svg, float& width, float& height) {
    std::size_t open = svg.find("<svg");
    // The tag name must end right after "<svg", so a longer one such as "<svgx" is passed over.
    auto named = [&](std::size_t at) {
        char next = at + 4 < svg.size() ? svg[at + 4] : '\0';
        return std::isspace(static_cast<unsigned char>(next)) || next == '>' || next == '/';
    };
    while (open != std::string_view::npos && !named(open))
        open = svg.find("<svg", open + 1);
    if (open == std::string_view::npos) return false;
    std::size_t close = svg.find('>', open);
    if (close == std::string_view::npos) return false;
    std::string_view tag = svg.substr(open, close - open);

    float viewWidth = 0, viewHeight = 0;
    if (auto box = Attribute(tag, "viewBox")) {
        std::string_view rest = *box;
        // The text goes in by value, so rest can be both input and output. Declarators are
        // evaluated left to right, which keeps x, y, width and height in order.
        auto x = Number(rest, rest), y = Number(rest, rest);
        auto w = Number(rest, rest), h = Number(rest, rest);
        if (x && y && w && h) viewWidth = *w, viewHeight = *h;
    }
    // With width="100%" and viewBox "0 0 200 100", Length refuses the percent sign and 200 is
    // used. Without a usable viewBox the fallback is 0, which SpriteFromBytes rejects.
    width = Length(Attribute(tag, "width")).value_or(viewWidth);
    height = Length(Attribute(tag, "height")).value_or(viewHeight);
    return true;
}

bool SizeFromPng(std::string_view png, float& width, float& height) {
    static constexpr std::string_view kSignature = "\x89PNG\r\n\x1a\n";
    // 24 bytes reach the end of the height: signature 8, chunk length 4, type 4, width 4, height
    // 4.
    if (png.size() < 24 || !png.starts_with(kSignature) || png.substr(12, 4) != "IHDR")
        return false;
    auto be32 = [&](std::size_t at) {
        unsigned long v = 0;
        for (std::size_t i = 0; i < 4; ++i)
            v = (v << 8) | static_cast<unsigned char>(png[at + i]);
        return static_cast<float>(v);
    };
    width = be32(16);
    height = be32(20);
    return true;
}

std::shared_ptr<Asset> LoadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return nullptr;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    auto format = file.extension() == ".svg" ? Sprite::Format::Svg : Sprite::Format::Png;
    return SpriteFromBytes(std::move(bytes).str(), format);
}
} // namespace

std::shared_ptr<Sprite> SpriteFromBytes(std::string bytes, Sprite::Format format) {
    float width = 0, height = 0;
    bool read = false;
    if (format == Sprite::Format::Svg) read = SizeFromSvg(bytes, width, height);
    if (format == Sprite::Format::Png) read = SizeFromPng(bytes, width, height);
    // Number lets negative values through, so both bounds are tested here.
    if (!read || !(width > 0 && width <= kMaxSide && height > 0 && height <= kMaxSide))
        return nullptr;
    auto sprite = std::make_shared<Sprite>();
    sprite->width = width;
    sprite->height = height;
    sprite->format = format;
    // Moved only now, because the size readers work on views of bytes.
    sprite->source = std::make_shared<std::string>(std::move(bytes));
    return sprite;
}

void RegisterSpriteLoader() {
    Resources::RegisterLoader<Sprite>({std::begin(PictureExtensions), std::end(PictureExtensions)},
                                      LoadFile);
}

} // namespace eng
