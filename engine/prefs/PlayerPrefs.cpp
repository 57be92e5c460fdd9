/*
 * Keeps the preferences in one in-memory map that the getters read and the setters change at once,
 * and tracks which keys differ from what was last handed over for saving. Open() fills the map
 * from the database and, if that works, starts a writer; Save() passes the writer the changed keys
 * with the entries, and Flush() also waits for it. Without a writer everything still works in
 * memory, but nothing is saved. All calls share g_store without a lock, so they belong on one
 * thread.
 */
#include "engine/prefs/PlayerPrefs.h"

#include "engine/core/Log.h"
#include "engine/prefs/PrefsWriter.h"

#include <utility>

namespace eng {
namespace {

struct Store {
    bool open = false;
    std::unique_ptr<PrefsWriter> writer; // none while in memory only
    PrefsDatabase::Entries entries;
    // Holds names only: at commit a key still in `entries` is stored and one absent from it is
    // deleted.
    PrefsDatabase::Keys dirty; // written or deleted since the last Save()
    bool clearAll = false;     // DeleteAll() since the last Save()
};
Store g_store;

template <class T> void Set(std::string_view key, T value) {
    if (!g_store.open) {
        Log::Warning("PlayerPrefs: the store is closed; ignored a write of " + std::string(key));
        return;
    }
    const auto it = g_store.entries.find(key);
    // An equal value of the same kind leaves the key clean. Another kind replaces the entry:
    // SetInt 1 over a float 1.0 makes it an int and marks it. A NaN never equals itself, so it is
    // marked every time.
    if (it == g_store.entries.end()) {
        g_store.entries.emplace(std::string(key), PrefsDatabase::Value(std::move(value)));
    } else if (const T* held = std::get_if<T>(&it->second); held && *held == value) {
        return;
    } else {
        it->second = std::move(value);
    }
    g_store.dirty.emplace(key);
}

void ShowWhetherWaitingForSpace() {
    PlayerPrefs::OutOfSpace().SetValue(g_store.writer && g_store.writer->WaitingForSpace());
}

template <class T> const T* Find(std::string_view key) {
    const auto it = g_store.entries.find(key);
    return it == g_store.entries.end() ? nullptr : std::get_if<T>(&it->second);
}

} // namespace

void PlayerPrefs::Open(const std::filesystem::path& file) {
    if (g_store.open) Close();
    if (auto database = PrefsDatabase::Open(file, g_store.entries)) {
        g_store.writer = std::make_unique<PrefsWriter>(std::move(database));
    }
    // Set even when the database gave nothing, so that writes are accepted in memory.
    g_store.open = true;
    ShowWhetherWaitingForSpace();
}

void PlayerPrefs::Close() {
    Flush();
    // Must follow Flush(), since this drops the writer and any unsaved changes.
    g_store = Store{};
    ShowWhetherWaitingForSpace();
}

bool PlayerPrefs::IsOpen() {
    return g_store.open;
}

void PlayerPrefs::SetString(std::string_view key, std::string_view value) {
    Set(key, std::string(value));
}
void PlayerPrefs::SetInt(std::string_view key, int value) {
    Set(key, value);
}
void PlayerPrefs::SetFloat(std::string_view key, float value) {
    Set(key, value);
}

std::string PlayerPrefs::GetString(std::string_view key, std::string_view defaultValue) {
    const std::string* value = Find<std::string>(key);
    return value ? *value : std::string(defaultValue);
}
int PlayerPrefs::GetInt(std::string_view key, int defaultValue) {
    const int* value = Find<int>(key);
    return value ? *value : defaultValue;
}
float PlayerPrefs::GetFloat(std::string_view key, float defaultValue) {
    const float* value = Find<float>(key);
    return value ? *value : defaultValue;
}

bool PlayerPrefs::HasKey(std::string_view key) {
    return g_store.entries.find(key) != g_store.entries.end();
}

PlayerPrefs::Kind PlayerPrefs::KindOf(std::string_view key) {
    const auto it = g_store.entries.find(key);
    if (it == g_store.entries.end()) return Kind::None;
    // Follows the order of alternatives in PrefsDatabase::Value: an int has index 1, giving
    // Kind::Int.
    static constexpr Kind byIndex[] = {Kind::String, Kind::Int, Kind::Float};
    return byIndex[it->second.index()];
}

void PlayerPrefs::DeleteKey(std::string_view key) {
    const auto it = g_store.entries.find(key);
    if (it == g_store.entries.end()) return;
    g_store.entries.erase(it);
    g_store.dirty.emplace(key);
}

void PlayerPrefs::DeleteAll() {
    g_store.entries.clear();
    // Earlier changes are moot, as the commit empties the table first; keys set after this are
    // marked anew and written after the clearing.
    g_store.dirty.clear();
    g_store.clearAll = g_store.open;
}

void PlayerPrefs::Save() {
    if (!g_store.writer) return;
    // The whole store goes with the keys: a browser's store is written whole, and a batch
    // merged with a later one needs the later values only.
    g_store.writer->Submit(std::exchange(g_store.clearAll, false), std::exchange(g_store.dirty, {}),
                           g_store.entries);
    ShowWhetherWaitingForSpace();
}

void PlayerPrefs::Flush() {
    if (!g_store.writer) return;
    Save();
    g_store.writer->Wait();
    // Save() looked before the commit had ended, so look again for its outcome.
    ShowWhetherWaitingForSpace();
}

void PlayerPrefs::Poll() {
    ShowWhetherWaitingForSpace();
}

ReactiveProperty<bool>& PlayerPrefs::OutOfSpace() {
    static ReactiveProperty<bool> outOfSpace{false};
    return outOfSpace;
}

} // namespace eng
