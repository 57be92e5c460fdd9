#pragma once

#include "engine/reactive/ReactiveProperty.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace eng {

// Stored preferences: text, integer and float values by name, kept in one SQLite table in the
// data directory. Writes are visible at once to readers in this process; Save() makes every
// write so far durable in one transaction, so a killed process loses only what was not saved
// and never leaves a half-written store. A store that cannot be read is set aside (renamed to
// "<file>.corrupt-<unix time>", never deleted), logged, and replaced by a new one holding every
// entry that still reads back from it (the log says how many were kept and lost).
//
// Decisions:
// - Each entry keeps the kind it was last written with. A getter of another kind gives its
//   default (GetInt on a float entry is the default, not a conversion), and KindOf() tells
//   what an entry holds, so a caller can move an entry only when it has the expected kind.
// - An empty text is a value: HasKey() is true and GetString() returns "", not the default.
// - A float NaN survives a reopen (SQLite stores it as NULL; a float entry of NULL reads NaN).
// - The file runs in WAL mode with synchronous=FULL: a Save() that has returned survives a
//   killed process and a power cut, at the price of one fsync per Save().
// - A Save() that fails is logged and keeps its changes pending for the next Save().
// - A full disk hides nothing: reading needs no room, so a store that cannot be opened for
//   writing for lack of space is read, its changes wait in memory, and each Save() tries
//   again. OutOfSpace() tells whoever shows it to the player.
// - When the file cannot be created or written (no directory, read-only), the error is
//   logged and the store runs in memory only: reads and writes work, Save() keeps nothing.
// - Before Open() and after Close() writes are ignored with a warning and reads give defaults.
// - Main thread only.
class PlayerPrefs {
public:
    enum class Kind { None, String, Int, Float };

    // Opens (or creates) the store at `file`, creating its folder. Called by the engine at
    // start-up; calling it again saves and closes the previous store first.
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
    static Kind KindOf(std::string_view key);
    static void DeleteKey(std::string_view key);
    static void DeleteAll();
    // Flush to disk: one transaction with every change since the last Save().
    static void Save();

    // True while the disk has no room for the store: set by an Open() that could only read
    // it or a Save() that failed for lack of space, cleared by a Save() that reaches the file
    // (and by Close()). Set by the store; others watch it.
    static ReactiveProperty<bool>& OutOfSpace();
};

} // namespace eng
