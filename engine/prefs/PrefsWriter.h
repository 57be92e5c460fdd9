#pragma once

#include "engine/prefs/PrefsDatabase.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace eng {

// Commits PlayerPrefs' saves on a thread of its own, so that the frame that saves never waits
// for the disk (a commit ends with an fsync, tens of milliseconds on a slow disk). Saves handed
// while one is being written are merged into one pending batch: only the latest state of each
// entry is worth a commit. A batch that fails stays pending, unwritten until the next Submit(),
// as a failed save waited for the next one before. Without threads (a browser build without
// them) each Submit() writes at once.
class PrefsWriter {
public:
    explicit PrefsWriter(std::unique_ptr<PrefsDatabase> database);
    // Writes what is pending unless its last attempt failed, then stops.
    ~PrefsWriter();
    PrefsWriter(const PrefsWriter&) = delete;
    PrefsWriter& operator=(const PrefsWriter&) = delete;

    // Hands over the changes of one save: every row first when `clearAll`, then each of `keys`
    // as `entries` (the whole store as it is now) holds it. Empty changes only ask for a
    // failed batch to be tried again.
    void Submit(bool clearAll, PrefsDatabase::Keys keys, PrefsDatabase::Entries entries);
    // Until what was submitted is committed, or its attempt failed.
    void Wait();
    // As of the last finished write; any thread.
    bool WaitingForSpace() const { return _noSpace; }

private:
    struct Batch {
        bool clearAll = false;
        PrefsDatabase::Keys keys;
        PrefsDatabase::Entries entries;
    };
    // Folds `newer` into `_pending`: the union of what both change, valued as `newer` holds it.
    void Merge(Batch newer);
    bool Ready() const { return _pending && !_held; }
    void Run();
    void WriteOne(std::unique_lock<std::mutex>& lock);

    std::unique_ptr<PrefsDatabase> _database;
    std::mutex _mutex;
    std::condition_variable _wake; // a batch to write, or stopping
    std::condition_variable _idle; // a write finished
    std::optional<Batch> _pending;
    bool _held = false;    // the pending batch failed; waits for the next Submit()
    bool _writing = false; // a batch is out of _pending and being committed
    bool _stop = false;
    std::atomic<bool> _noSpace;
    std::thread _thread; // last: started once the rest is ready
};

} // namespace eng
