/*
 * Takes an flock on an owner-only file and ties it to the lifetime of the returned object.
 * Failures carry descriptor -1, so their destructor closes nothing.
 */
#include "engine/device/DataFolderLock.h"

#include "engine/device/SafeFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace eng {

DataFolderLock DataFolderLock::Take(const std::filesystem::path& file) {
    std::string error;
    const int fd = OpenOwnerOnly(file, O_RDWR, error);
    if (fd < 0) return {Outcome::Unusable, -1, "cannot open " + file.string() + ": " + error};
    int result = 0;
    do {
        // LOCK_NB makes a held lock fail at once instead of waiting; a call cut short by a signal
        // is tried again.
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0) return {Outcome::Held, fd, {}};
    // Saved before close, which may overwrite errno.
    const int code = errno;
    ::close(fd);
    if (code == EWOULDBLOCK) return {Outcome::Busy, -1, file.string() + " is locked"};
    return {Outcome::Unusable, -1,
            "cannot lock " + file.string() + ": " +
                std::error_code(code, std::generic_category()).message()};
}

DataFolderLock::DataFolderLock(Outcome outcome, int fd, std::string error)
    : _outcome(outcome), _fd(fd), _error(std::move(error)) {}

// Closing the descriptor drops the lock.
DataFolderLock::~DataFolderLock() {
    if (_fd >= 0) ::close(_fd);
}

} // namespace eng
