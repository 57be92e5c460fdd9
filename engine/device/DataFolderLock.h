#pragma once

#include <filesystem>
#include <string>

namespace eng {

// An exclusive lock on a file in the data folder, so that two copies of a program never write
// one folder at once. It is an flock(2) lock on the open file: the system drops it when the
// process ends, however it ends, so a crash leaves no stale lock to clear by hand. The file
// itself (created owner-only, 0600) stays; its presence means nothing.
//
// Any failure to lock is a refusal, never a crash and never a lock assumed: a folder without
// write permission, a lock file that is a folder or a link, or a file system that does not
// support locks (some NFS set-ups answer ENOLCK) all give Outcome::Unusable with the reason.
// Locks are per open file: a second Take of the same file, even in the same process, is Busy.
class DataFolderLock {
public:
    enum class Outcome {
        Held,     // this object holds the lock until it is destroyed
        Busy,     // another process (or another Take) holds it
        Unusable, // the file cannot be locked; error() says why
    };

    // Tries once, without waiting.
    static DataFolderLock Take(const std::filesystem::path& file);

    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;
    ~DataFolderLock();

    Outcome outcome() const { return _outcome; }
    // Why the lock is not held (empty when Held).
    const std::string& error() const { return _error; }

private:
    DataFolderLock(Outcome outcome, int fd, std::string error);

    Outcome _outcome;
    int _fd;
    std::string _error;
};

} // namespace eng
