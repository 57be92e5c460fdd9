/*
 * Stands between SQLite and the system's VFS: calls that would take new room are checked against
 * the state of a `FullDiskVfs`, and the others are forwarded to the real file or VFS. The
 * constructor registers a table of plain functions as the default VFS; they find their object
 * again through `pAppData`, while an open file finds it through the pointer that `Open` stores in
 * it. Refusals go through `Refuse`, so that `GetLastError` can then report the matching system
 * error. Syncs first pass a gate guarded by a mutex and a condition variable, which lets one
 * thread hold another in the middle of a commit.
 */
#include "support/FullDiskVfs.h"

#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace testing_support {
namespace {

// A file of the shim: the system's file follows it in the same allocation.
struct ShimFile {
    // Has to stay the first member: SQLite holds only a `sqlite3_file*`, and `Shim` casts that
    // same address back to the whole struct.
    sqlite3_file base;
    FullDiskVfs* disk;
    const char* name; // SQLite keeps it alive while the file is open; null for a temporary
    // One past this struct is where the system's file begins; the room for it comes from
    // `szOsFile`, set in the constructor to the sum of both sizes.
    sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

ShimFile& Shim(sqlite3_file* file) {
    return *reinterpret_cast<ShimFile*>(file);
}
sqlite3_file* Real(sqlite3_file* file) {
    return Shim(file).real();
}
FullDiskVfs& Disk(sqlite3_vfs* vfs) {
    return *static_cast<FullDiskVfs*>(vfs->pAppData);
}

// Closes only the system's file; the memory of both belongs to SQLite.
int Close(sqlite3_file* file) {
    return Real(file)->pMethods->xClose(Real(file));
}
int Read(sqlite3_file* file, void* out, int amount, sqlite3_int64 offset) {
    return Real(file)->pMethods->xRead(Real(file), out, amount, offset);
}
int Write(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
    sqlite3_file* real = Real(file);
    if (Shim(file).disk->full()) {
        // The size is asked for at each write, since earlier ones may have changed it. With 8192
        // bytes in the file, 4096 at offset 4096 end exactly at 8192 and pass; the same amount at
        // offset 8192 would end at 12288 and is refused.
        sqlite3_int64 size = 0;
        const int code = real->pMethods->xFileSize(real, &size);
        if (code != SQLITE_OK) return code;
        if (offset + amount > size) return Shim(file).disk->Refuse(SQLITE_FULL);
    }
    return real->pMethods->xWrite(real, data, amount, offset);
}
int Truncate(sqlite3_file* file, sqlite3_int64 size) {
    return Real(file)->pMethods->xTruncate(Real(file), size);
}
// Waits before the system's sync, not after, so a held sync has not yet been asked of the system.
// It blocks the calling thread, so the release has to come from another one.
int Sync(sqlite3_file* file, int flags) {
    Shim(file).disk->PassSyncGate();
    return Real(file)->pMethods->xSync(Real(file), flags);
}
int FileSize(sqlite3_file* file, sqlite3_int64* size) {
    return Real(file)->pMethods->xFileSize(Real(file), size);
}
int Lock(sqlite3_file* file, int level) {
    return Real(file)->pMethods->xLock(Real(file), level);
}
int Unlock(sqlite3_file* file, int level) {
    return Real(file)->pMethods->xUnlock(Real(file), level);
}
int CheckReservedLock(sqlite3_file* file, int* out) {
    return Real(file)->pMethods->xCheckReservedLock(Real(file), out);
}
int FileControl(sqlite3_file* file, int op, void* arg) {
    return Real(file)->pMethods->xFileControl(Real(file), op, arg);
}
int SectorSize(sqlite3_file* file) {
    return Real(file)->pMethods->xSectorSize(Real(file));
}
int DeviceCharacteristics(sqlite3_file* file) {
    return Real(file)->pMethods->xDeviceCharacteristics(Real(file));
}
// The index lives in "<database>-shm"; a region beyond its end needs new room.
int ShmMap(sqlite3_file* file, int region, int regionSize, int extend, void volatile** out) {
    ShimFile& shim = Shim(file);
    if (extend && shim.disk->full() && shim.name) {
        struct stat info {};
        const std::string index = std::string(shim.name) + "-shm";
        // Regions count from 0: with a region size of 32768, region 1 needs 65536 bytes. The cast
        // comes before the product so that it is computed as `off_t`.
        const off_t needed = off_t(region + 1) * regionSize;
        // A missing index file counts as having no room, just like one that is too short.
        if (::stat(index.c_str(), &info) != 0 || info.st_size < needed) {
            *out = nullptr;
            return shim.disk->Refuse(SQLITE_IOERR_SHMSIZE);
        }
    }
    return Real(file)->pMethods->xShmMap(Real(file), region, regionSize, extend, out);
}
int ShmLock(sqlite3_file* file, int offset, int n, int flags) {
    return Real(file)->pMethods->xShmLock(Real(file), offset, n, flags);
}
void ShmBarrier(sqlite3_file* file) {
    Real(file)->pMethods->xShmBarrier(Real(file));
}
int ShmUnmap(sqlite3_file* file, int deleteFlag) {
    return Real(file)->pMethods->xShmUnmap(Real(file), deleteFlag);
}
int Fetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** out) {
    return Real(file)->pMethods->xFetch(Real(file), offset, amount, out);
}
int Unfetch(sqlite3_file* file, sqlite3_int64 offset, void* page) {
    return Real(file)->pMethods->xUnfetch(Real(file), offset, page);
}

// Version 3, as the system's unix files are.
const sqlite3_io_methods kShimMethods = {
    3,
    Close,
    Read,
    Write,
    Truncate,
    Sync,
    FileSize,
    Lock,
    Unlock,
    CheckReservedLock,
    FileControl,
    SectorSize,
    DeviceCharacteristics,
    ShmMap,
    ShmLock,
    ShmBarrier,
    ShmUnmap,
    Fetch,
    Unfetch,
};

int Open(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    FullDiskVfs& disk = Disk(vfs);
    ShimFile& shim = Shim(file);
    shim.base.pMethods = nullptr; // SQLite closes nothing that failed to open
    // A null name asks for a temporary file, which is always a new one. The check comes before the
    // system's open, which could already create the file.
    if (disk.noNewFiles() && (!name || ::access(name, F_OK) != 0))
        return disk.Refuse(SQLITE_CANTOPEN);
    const int code = disk.real()->xOpen(disk.real(), name, shim.real(), flags, outFlags);
    if (code != SQLITE_OK) return code;
    shim.disk = &disk;
    shim.name = name;
    shim.base.pMethods = &kShimMethods;
    return SQLITE_OK;
}
// Passed on even while full, since it takes no new room. As in the functions below, the system's
// VFS is handed itself, not the shim, because its functions expect their own `pAppData`.
int Delete(sqlite3_vfs* vfs, const char* name, int syncDir) {
    return Disk(vfs).real()->xDelete(Disk(vfs).real(), name, syncDir);
}
int Access(sqlite3_vfs* vfs, const char* name, int flags, int* out) {
    return Disk(vfs).real()->xAccess(Disk(vfs).real(), name, flags, out);
}
int FullPathname(sqlite3_vfs* vfs, const char* name, int size, char* out) {
    return Disk(vfs).real()->xFullPathname(Disk(vfs).real(), name, size, out);
}
void* DlOpen(sqlite3_vfs* vfs, const char* name) {
    return Disk(vfs).real()->xDlOpen(Disk(vfs).real(), name);
}
void DlError(sqlite3_vfs* vfs, int size, char* out) {
    Disk(vfs).real()->xDlError(Disk(vfs).real(), size, out);
}
// Returns a pointer to a function, in the form SQLite declares for `xDlSym`.
void (*DlSym(sqlite3_vfs* vfs, void* library, const char* symbol))(void) {
    return Disk(vfs).real()->xDlSym(Disk(vfs).real(), library, symbol);
}
void DlClose(sqlite3_vfs* vfs, void* library) {
    Disk(vfs).real()->xDlClose(Disk(vfs).real(), library);
}
int Randomness(sqlite3_vfs* vfs, int size, char* out) {
    return Disk(vfs).real()->xRandomness(Disk(vfs).real(), size, out);
}
int Sleep(sqlite3_vfs* vfs, int microseconds) {
    return Disk(vfs).real()->xSleep(Disk(vfs).real(), microseconds);
}
int CurrentTime(sqlite3_vfs* vfs, double* out) {
    return Disk(vfs).real()->xCurrentTime(Disk(vfs).real(), out);
}
// SQLite asks right after an I/O error which system error caused it.
int GetLastError(sqlite3_vfs* vfs, int size, char* out) {
    // Taking the error clears it, so a refusal is reported once and later questions go to the
    // system.
    if (const int error = Disk(vfs).TakeLastError()) return error;
    return Disk(vfs).real()->xGetLastError(Disk(vfs).real(), size, out);
}
int CurrentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* out) {
    return Disk(vfs).real()->xCurrentTimeInt64(Disk(vfs).real(), out);
}

} // namespace

// Looks up the default VFS before registering this one; afterwards the lookup would find the shim
// itself. Version 2 is the least that has `xCurrentTimeInt64`, which the shim forwards.
FullDiskVfs::FullDiskVfs() : _real(sqlite3_vfs_find(nullptr)) {
    if (!_real || _real->iVersion < 2) throw std::logic_error("no usable system VFS");
    _vfs.iVersion = 2;
    _vfs.szOsFile = static_cast<int>(sizeof(ShimFile)) + _real->szOsFile;
    _vfs.mxPathname = _real->mxPathname;
    _vfs.zName = "full-disk";
    // Keeps the object's address, as SQLite keeps that of `_vfs`, so the object must stay where it
    // is.
    _vfs.pAppData = this;
    _vfs.xOpen = Open;
    _vfs.xDelete = Delete;
    _vfs.xAccess = Access;
    _vfs.xFullPathname = FullPathname;
    _vfs.xDlOpen = DlOpen;
    _vfs.xDlError = DlError;
    _vfs.xDlSym = DlSym;
    _vfs.xDlClose = DlClose;
    _vfs.xRandomness = Randomness;
    _vfs.xSleep = Sleep;
    _vfs.xCurrentTime = CurrentTime;
    _vfs.xGetLastError = GetLastError;
    _vfs.xCurrentTimeInt64 = CurrentTimeInt64;
    if (sqlite3_vfs_register(&_vfs, 1) != SQLITE_OK) throw std::logic_error("cannot register");
}

// Stops only syncs that reach the gate from now on; one already past it goes on.
void FullDiskVfs::HoldSyncs() {
    std::lock_guard lock(_gateMutex);
    _holdSyncs = true;
}

void FullDiskVfs::ReleaseSyncs() {
    {
        std::lock_guard lock(_gateMutex);
        _holdSyncs = false;
    }
    _gateChanged.notify_all();
}

// Needs `HoldSyncs` first: at an open gate a sync raises and lowers the count under one lock, so a
// waiter never sees it above zero.
void FullDiskVfs::WaitForHeldSync() {
    std::unique_lock lock(_gateMutex);
    _gateChanged.wait(lock, [this] { return _syncsWaiting > 0; });
}

void FullDiskVfs::PassSyncGate() {
    std::unique_lock lock(_gateMutex);
    ++_syncsWaiting;
    // Wakes `WaitForHeldSync`, which shares this condition variable; the wait below then gives up
    // the mutex so that it can read the count.
    _gateChanged.notify_all();
    _gateChanged.wait(lock, [this] { return !_holdSyncs; });
    --_syncsWaiting;
}

// Connections opened through the shim must be closed before this, as their files still point to
// this object.
FullDiskVfs::~FullDiskVfs() {
    sqlite3_vfs_unregister(&_vfs);
    // Registering a VFS again is allowed and makes it the default, which puts back the one found
    // at construction.
    sqlite3_vfs_register(_real, 1);
}

} // namespace testing_support
