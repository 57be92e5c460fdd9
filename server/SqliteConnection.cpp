#include "server/SqliteConnection.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace player_service {

void MakeSqliteFilesPrivate(const std::string& path) {
    // Created here rather than by SQLite, which would create it 0644 less the umask.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) throw StoreError("cannot open " + path + ": " + std::strerror(errno));
    const bool made_private = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;
    ::close(fd);
    if (!made_private)
        throw StoreError("cannot make " + path + " private: " + std::strerror(errno));
    // Left by a process that was killed, possibly one of a version that created them 0644.
    for (const char* journal : {"-wal", "-shm", "-journal"}) {
        const std::string journal_path = path + journal;
        if (::chmod(journal_path.c_str(), S_IRUSR | S_IWUSR) != 0 && errno != ENOENT)
            throw StoreError("cannot make " + journal_path + " private: " + std::strerror(errno));
    }
}

} // namespace player_service
