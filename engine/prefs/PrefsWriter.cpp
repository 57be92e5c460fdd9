/*
 * Passes saves from the calling thread to the database through one pending batch guarded by
 * _mutex. Submit folds its changes into that batch and wakes Run, whose WriteOne commits it
 * unlocked. A failed batch goes back beneath whatever arrived meanwhile; if nothing did, it is
 * held until the next Submit.
 */
#include "engine/prefs/PrefsWriter.h"

namespace eng {
namespace {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool kThreads = false;
#else
constexpr bool kThreads = true;
#endif
} // namespace

PrefsWriter::PrefsWriter(std::unique_ptr<PrefsDatabase> database)
    : _database(std::move(database)), _noSpace(_database->WaitingForSpace()) {
    if (kThreads) _thread = std::thread([this] { Run(); });
}

PrefsWriter::~PrefsWriter() {
    {
        std::lock_guard lock(_mutex);
        _stop = true;
    }
    _wake.notify_one();
    if (_thread.joinable()) _thread.join();
}

void PrefsWriter::Submit(bool clearAll, PrefsDatabase::Keys keys, PrefsDatabase::Entries entries) {
    std::unique_lock lock(_mutex);
    Merge({clearAll, std::move(keys), std::move(entries)});
    _held = false;
    if (!kThreads) {
        WriteOne(lock);
        return;
    }
    lock.unlock();
    _wake.notify_one();
}

void PrefsWriter::Wait() {
    std::unique_lock lock(_mutex);
    _idle.wait(lock, [this] { return !_writing && !Ready(); });
}

void PrefsWriter::Merge(Batch newer) {
    if (!_pending || newer.clearAll) {
        // A batch that clears first replaces the older one whole, since its rows would be deleted
        // anyway.
        _pending = std::move(newer);
        return;
    }
    // An older clearAll stays set: clear with {a}, then {b}, becomes clear with {a, b}, both
    // valued from the newer entries.
    _pending->keys.merge(newer.keys);
    _pending->entries = std::move(newer.entries);
}

void PrefsWriter::Run() {
    std::unique_lock lock(_mutex);
    for (;;) {
        _wake.wait(lock, [this] { return _stop || Ready(); });
        // Tested before stopping, so a batch still pending at destruction is written; a held one
        // lets the thread end.
        if (Ready()) {
            WriteOne(lock);
        } else {
            return; // stopping with nothing to write
        }
    }
}

// Commits the pending batch with the lock released, so that a save meanwhile only queues.
void PrefsWriter::WriteOne(std::unique_lock<std::mutex>& lock) {
    Batch batch = std::move(*_pending);
    _pending.reset();
    _writing = true;
    lock.unlock();
    const bool changes = batch.clearAll || !batch.keys.empty();
    const bool ok = !changes || _database->Write(batch.clearAll, batch.keys, batch.entries);
    _noSpace = _database->WaitingForSpace();
    lock.lock();
    _writing = false;
    if (!ok) {
        // Older than anything submitted meanwhile: folded under it.
        std::optional<Batch> newer = std::move(_pending);
        _pending = std::move(batch);
        if (newer) Merge(std::move(*newer));
        _held = !newer;
    }
    _idle.notify_all();
}

} // namespace eng
