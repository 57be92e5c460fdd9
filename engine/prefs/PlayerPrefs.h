#pragma once

#include "engine/reactive/ReactiveProperty.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace eng {

// Stored preferences: text, integer and float values by name, kept in one SQLite table in the
// data directory. Writes are visible at once to readers in this process. Save() hands every
// write so far to a writer thread that commits them in one transaction, so the frame that saves
// never waits for the disk; Flush() and Close() wait for that commit. A store that cannot be read
// is set aside (renamed to
// "<file>.corrupt-<unix time>", never deleted), logged, and replaced by a new one holding every
// entry that still reads back from it (the log says how many were kept and lost).
//
// Decisions:
// - Each entry keeps the kind it was last written with. A getter of another kind gives its
//   default (GetInt on a float entry is the default, not a conversion), and KindOf() tells
//   what an entry holds, so a caller can move an entry only when it has the expected kind.
// - An empty text is a value: HasKey() is true and GetString() returns "", not the default.
// - A float NaN survives a reopen (SQLite stores it as NULL; a float entry of NULL reads NaN).
// - What a killed process or a power cut keeps: every write before a Flush() (or Close())
//   that has returned; of later saves, each whole or not at all, in the order made (the file
//   runs in WAL mode with synchronous=FULL; a commit is one transaction). A Save() whose commit
//   had not ended is lost whole: at most the writes since the last returned Flush(). Saves
//   made while a commit runs are merged into the next one.
// - A save that fails is logged and keeps its changes pending for the next Save(); Flush()
//   tries once more. OutOfSpace() learns a commit's outcome at the next Save(), Flush() or
//   Poll() (the engine polls once a frame).
// - A process that ends without Close() still commits what was saved, at static destruction.
// - A full disk hides nothing: reading needs no room, so a store that cannot be opened for
//   writing for lack of space is read, its changes wait in memory, and each Save() tries
//   again. OutOfSpace() tells whoever shows it to the player.
// - When the file cannot be created or written (no directory, read-only), the error is
//   logged and the store runs in memory only: reads and writes work, Save() keeps nothing.
// - Before Open() and after Close() writes are ignored with a warning and reads give defaults.
// - Main thread only (the writer thread is the store's own).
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
    // Hands every change since the last Save() to the writer; returns before the commit.
    static void Save();
    // Save(), then waits until the writer has committed (or failed to commit) everything.
    static void Flush();
    // Takes the outcome of the commits finished since into OutOfSpace(). Once a frame.
    static void Poll();

    // True while the disk has no room for the store: set by an Open() that could only read
    // it or a commit that failed for lack of space, cleared by a commit that reaches the file
    // (and by Close()). Set by the store; others watch it.
    static ReactiveProperty<bool>& OutOfSpace();
};

} // namespace eng
