#pragma once

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <sqlite3.h>

namespace testing_support {

// A disk that fills and empties on demand, for SQLite: a shim over the system's VFS, installed
// as the default one while it lives, so code under test opens its files through it unchanged.
// While full it refuses what a full disk refuses and passes the rest on:
// - a write past the end of a file fails with SQLITE_FULL (a short write), while one within
//   it, which needs no new room, succeeds;
// - the shared index of a write-ahead log cannot grow past its file (an I/O error with the
//   system's ENOSPC);
// - with `noNewFiles` a file that does not exist cannot be created either (no inode left).
// It can also be a slow disk: while syncs are held, every fsync waits until they are released,
// so that a test sees what happens before a commit ends. One at a time; only the sync gate is
// thread-safe (fill and empty it while no one writes).
class FullDiskVfs {
public:
    FullDiskVfs();
    ~FullDiskVfs();
    FullDiskVfs(const FullDiskVfs&) = delete;
    FullDiskVfs& operator=(const FullDiskVfs&) = delete;

    void Fill(bool noNewFiles = false) {
        _full = true;
        _noNewFiles = noNewFiles;
    }
    void Empty() { _full = _noNewFiles = false; }
    bool full() const { return _full; }
    bool noNewFiles() const { return _noNewFiles; }
    // How many operations it refused since it was made.
    int refused() const { return _refused; }

    // Records a refusal; gives the code to return and makes ENOSPC the last system error.
    int Refuse(int code) {
        ++_refused;
        _lastError = ENOSPC;
        return code;
    }
    int TakeLastError() {
        const int error = _lastError;
        _lastError = 0;
        return error;
    }

    sqlite3_vfs* real() const { return _real; }

    void HoldSyncs();
    // Lets every held sync and later ones through.
    void ReleaseSyncs();
    // Until a sync is waiting at the gate.
    void WaitForHeldSync();
    // Called by the shim's files before each sync.
    void PassSyncGate();

private:
    sqlite3_vfs _vfs{};
    sqlite3_vfs* _real = nullptr;
    bool _full = false;
    bool _noNewFiles = false;
    int _refused = 0;
    int _lastError = 0;
    std::mutex _gateMutex;
    std::condition_variable _gateChanged;
    bool _holdSyncs = false;
    int _syncsWaiting = 0;
};

} // namespace testing_support
