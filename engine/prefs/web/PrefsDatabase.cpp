// The preferences store in the browser: the same entries as the desktop's SQLite table, kept in
// the page's localStorage as one item (web/host/prefs.js), so that each Write replaces the
// whole store at once and a closed tab never leaves half of a save. The file's name picks the
// item, so two stores stay apart as two files do.

#include "engine/prefs/PrefsDatabase.h"

#include "engine/core/Log.h"

#include <cstdlib>
#include <emscripten.h>

// clang-format off
// Reads the store into the page's staging list; its size, or -1 when the item is not a store.
EM_JS(int, rd_prefs_load, (const char* name), {
    return ReefdashHost.prefs.load(UTF8ToString(name));
});
// Entry `index` of the staging list: its kind (0 text, 1 integer, 2 float), its name and text
// in buffers of malloc's, its number.
EM_JS(int, rd_prefs_entry, (int index, char** name, char** text, double* number), {
    const e = ReefdashHost.prefs.entry(index);
    HEAPU32[name >> 2] = rdNewString(e.name);
    HEAPU32[text >> 2] = e.kind === 0 ? rdNewString(e.value) : 0;
    HEAPF64[number >> 3] = e.kind === 0 ? 0 : e.value;
    return e.kind;
});
EM_JS(void, rd_prefs_stage, (const char* name, int kind, const char* text, double number), {
    ReefdashHost.prefs.stage(UTF8ToString(name), kind, kind === 0 ? UTF8ToString(text) : number);
});
// Replaces the store with what was staged; false (the page says why) when the browser
// refused it, for lack of room or because storage is off.
EM_JS(int, rd_prefs_commit, (const char* name), {
    return ReefdashHost.prefs.commit(UTF8ToString(name)) ? 1 : 0;
});
// clang-format on

namespace eng {
namespace {
std::string Taken(char* text) {
    std::string value = text ? text : "";
    std::free(text);
    return value;
}
} // namespace

void PrefsDatabase::StatementDeleter::operator()(sqlite3_stmt*) const {} // none in the browser

PrefsDatabase::~PrefsDatabase() = default;

std::unique_ptr<PrefsDatabase> PrefsDatabase::Open(const std::filesystem::path& file,
                                                   Entries& entries) {
    const int count = rd_prefs_load(file.c_str());
    if (count < 0)
        Log::Error("PlayerPrefs: the stored preferences " + file.string() +
                   " do not read as a store; starting from an empty one");
    for (int i = 0; i < count; ++i) {
        char* name = nullptr;
        char* text = nullptr;
        double number = 0;
        const int kind = rd_prefs_entry(i, &name, &text, &number);
        std::string key = Taken(name);
        std::string value = Taken(text);
        if (kind == 0) entries.insert_or_assign(std::move(key), Value(std::move(value)));
        if (kind == 1) entries.insert_or_assign(std::move(key), Value(static_cast<int>(number)));
        if (kind == 2) entries.insert_or_assign(std::move(key), Value(static_cast<float>(number)));
    }
    return std::unique_ptr<PrefsDatabase>(new PrefsDatabase(file));
}

// The item holds every entry, so every write stages them all: `keys` and `clearAll` only say
// what changed, and the whole store is what `entries` holds now.
bool PrefsDatabase::Write(bool, const Keys&, const Entries& entries) {
    for (const auto& [key, value] : entries) {
        const int kind = static_cast<int>(value.index());
        const std::string* text = std::get_if<std::string>(&value);
        const double number = kind == 1   ? std::get<int>(value)
                              : kind == 2 ? std::get<float>(value)
                                          : 0;
        rd_prefs_stage(key.c_str(), kind, text ? text->c_str() : "", number);
    }
    _noSpace = rd_prefs_commit(_file.c_str()) == 0;
    if (_noSpace) Log::Error("PlayerPrefs: the browser refused to store the preferences");
    return !_noSpace;
}

} // namespace eng
