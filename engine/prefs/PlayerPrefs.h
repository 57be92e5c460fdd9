#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace eng {

// Stored preferences: text, integer and float values by name, kept in one SQLite table in the
// data directory. Writes are visible at once to readers in this process; Save() makes every
// write so far durable in one transaction, so a killed process loses only what was not saved
// and never leaves a half-written store. A store that cannot be read is set aside (renamed,
// never deleted), logged, and replaced by an empty one.
class PlayerPrefs {
public:
    // Opens (or creates) the store at `file`. Called by the engine at start-up; calling it
    // again saves and closes the previous store first.
    static void Open(const std::filesystem::path& file);
    // Saves and closes; later calls read as an empty store until Open() is called again.
    static void Close();
    static bool IsOpen();

    static void SetString(std::string_view key, std::string_view value);
    static void SetInt(std::string_view key, int value);
    static void SetFloat(std::string_view key, float value);
    // A missing key, or a key holding another kind of value, gives the default.
    static std::string GetString(std::string_view key, std::string_view defaultValue = "");
    static int GetInt(std::string_view key, int defaultValue = 0);
    static float GetFloat(std::string_view key, float defaultValue = 0.0f);
    static bool HasKey(std::string_view key);
    static void DeleteKey(std::string_view key);
    static void DeleteAll();
    // Flush to disk: one transaction with every change since the last Save().
    static void Save();
};

} // namespace eng
