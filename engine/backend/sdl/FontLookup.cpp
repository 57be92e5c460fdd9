#include "engine/backend/sdl/FontLookup.h"

#include <fontconfig/fontconfig.h>
#include <memory>
#include <system_error>

// fontconfig loses a few bytes parsing the system's configuration, once a process: LeakSanitizer
// reports them in the sanitizer builds, and they are not ours to free. Its fast unwinder stops
// inside the library, so the library is all a suppression can name: the patterns made here are
// freed by their owners (Pattern, CharSet), which is what keeps our own use leak-free.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

namespace eng {
namespace {

struct PatternFree {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using Pattern = std::unique_ptr<FcPattern, PatternFree>;

struct CharSetFree {
    void operator()(FcCharSet* c) const { FcCharSetDestroy(c); }
};
using CharSet = std::unique_ptr<FcCharSet, CharSetFree>;

// fontconfig's best font for `wanted` (after the system's substitutions), never null unless
// fontconfig itself fails: the caller checks that it is what was asked for.
Pattern Match(FcPattern* wanted, bool bold) {
    FcPatternAddInteger(wanted, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddBool(wanted, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, wanted, FcMatchPattern);
    FcDefaultSubstitute(wanted);
    FcResult result = FcResultNoMatch;
    return Pattern(FcFontMatch(nullptr, wanted, &result));
}

bool HasFamily(FcPattern* font, const std::string& family) {
    FcChar8* name = nullptr;
    for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &name) == FcResultMatch; ++i)
        if (FcStrCmpIgnoreCase(name, reinterpret_cast<const FcChar8*>(family.c_str())) == 0)
            return true;
    return false;
}

// A regular ask takes whatever weight the family has; a bold one only a bold face, so that a
// family without one draws bold texts with its regular face rather than a stranger's.
std::filesystem::path FileOf(FcPattern* font, bool bold) {
    int weight = 0;
    if (bold && (FcPatternGetInteger(font, FC_WEIGHT, 0, &weight) != FcResultMatch ||
                 weight < FC_WEIGHT_BOLD))
        return {};
    FcChar8* file = nullptr;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) return {};
    return reinterpret_cast<const char*>(file);
}

CharSet CharactersOf(std::string_view text) {
    CharSet set(FcCharSetCreate());
    const auto* bytes = reinterpret_cast<const FcChar8*>(text.data());
    int left = static_cast<int>(text.size());
    FcChar32 c = 0;
    while (left > 0) {
        const int used = FcUtf8ToUcs4(bytes, &c, left);
        if (used <= 0) break; // not UTF-8: the characters read so far are asked for
        FcCharSetAddChar(set.get(), c);
        bytes += used;
        left -= used;
    }
    return set;
}

void Add(std::string& list, const std::string& item) {
    list += (list.empty() ? "" : ", ") + item;
}

} // namespace

std::filesystem::path FindFontFamily(const std::string& family, bool bold) {
    Pattern wanted(FcPatternCreate());
    FcPatternAddString(wanted.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    Pattern font = Match(wanted.get(), bold);
    return font && HasFamily(font.get(), family) ? FileOf(font.get(), bold)
                                                 : std::filesystem::path();
}

std::filesystem::path FindFontCovering(std::string_view text, bool bold) {
    CharSet characters = CharactersOf(text);
    Pattern wanted(FcPatternCreate());
    FcPatternAddCharSet(wanted.get(), FC_CHARSET, characters.get());
    Pattern font = Match(wanted.get(), bold);
    FcCharSet* has = nullptr;
    if (!font || FcPatternGetCharSet(font.get(), FC_CHARSET, 0, &has) != FcResultMatch ||
        !FcCharSetIsSubset(characters.get(), has))
        return {};
    return FileOf(font.get(), bold);
}

FontFiles FindFontFiles(const EngineConfig::Fonts& fonts) {
    FontFiles files;
    std::error_code error;
    for (const auto& folder : fonts.folders) {
        if (fonts.regular.empty()) break;
        const std::filesystem::path regular = folder / fonts.regular;
        if (std::filesystem::is_regular_file(regular, error)) {
            files.regular = regular;
            if (!fonts.bold.empty()) files.bold = folder / fonts.bold;
            return files;
        }
        Add(files.tried, regular.string());
    }
    for (const auto& family : fonts.families) {
        files.regular = FindFontFamily(family, false);
        if (!files.regular.empty()) {
            files.bold = FindFontFamily(family, true);
            return files;
        }
        Add(files.tried, "family \"" + family + "\"");
    }
    if (!fonts.coverage.empty()) {
        files.regular = FindFontCovering(fonts.coverage, false);
        if (!files.regular.empty()) {
            files.bold = FindFontCovering(fonts.coverage, true);
            return files;
        }
        Add(files.tried, "any font drawing \"" + fonts.coverage + "\"");
    }
    if (!fonts.installHint.empty()) files.tried += "; " + fonts.installHint;
    return files;
}

} // namespace eng
