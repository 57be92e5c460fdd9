/*
 * These tests check a file lock that admits one holder at a time, whether the rival is another
 * process or a second take in the same one. LockHolder supplies the rival: it forks a child that
 * takes the lock, sends the outcome back as one byte and keeps the lock until killed. Its
 * constructor waits for that byte, so a test can go on knowing the child has already tried. Each
 * test works on paths in a temporary folder of its own.
 */
#include "engine/device/DataFolderLock.h"

#include "support/TempDir.h"

#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using eng::DataFolderLock;
namespace fs = std::filesystem;
using Outcome = DataFolderLock::Outcome;

namespace {
constexpr fs::perms kOwnerOnly = fs::perms::owner_read | fs::perms::owner_write;

// A process of its own that takes the lock on `file`, reports the outcome on a pipe and then
// waits, lock in hand, until it is killed: locks held by another process are what keep a
// second copy of the game out.
class LockHolder {
public:
    // If the pipe or the fork fails, the outcome stays empty and the test's comparison with an
    // expected outcome fails.
    explicit LockHolder(const fs::path& file) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        _pid = ::fork();
        // The child never leaves this branch, since it either pauses until killed or ends by
        // _exit; otherwise it would run the rest of the tests a second time.
        if (_pid == 0) {
            ::close(fds[0]);
            const DataFolderLock lock = DataFolderLock::Take(file);
            const char outcome = static_cast<char>(lock.outcome());
            if (::write(fds[1], &outcome, 1) != 1) _exit(1);
            for (;;)
                ::pause();
        }
        ::close(fds[1]);
        // The parent has closed its write end, so a child that dies before reporting gives end of
        // file here rather than an endless wait.
        char outcome = -1;
        if (_pid > 0 && ::read(fds[0], &outcome, 1) == 1) _outcome = static_cast<Outcome>(outcome);
        ::close(fds[0]);
    }
    ~LockHolder() { Kill(); }

    // As a crash would end it: no destructor runs.
    void Kill() {
        // This covers a failed fork and a second call from the destructor. It matters because kill
        // with -1 would signal every process this user may signal.
        if (_pid <= 0) return;
        ::kill(_pid, SIGKILL);
        ::waitpid(_pid, nullptr, 0);
        // The child has been waited for, so its number may soon belong to another process and must
        // not be used again.
        _pid = -1;
    }
    std::optional<Outcome> outcome() const { return _outcome; }

private:
    pid_t _pid = -1;
    std::optional<Outcome> _outcome;
};

class DataFolderLockTest : public testing::Test {
protected:
    testing_support::TempDir _temp{"reefdash-lock"};
    fs::path _file = _temp.path() / "game.lock";
};

TEST_F(DataFolderLockTest, AnotherProcessHoldingItKeepsItBusyUntilThatProcessDies) {
    LockHolder holder(_file);
    ASSERT_EQ(holder.outcome(), Outcome::Held);
    {
        const DataFolderLock second = DataFolderLock::Take(_file);
        EXPECT_EQ(second.outcome(), Outcome::Busy);
        EXPECT_NE(second.error().find(_file.string()), std::string::npos) << second.error();
    }
    holder.Kill();
    const DataFolderLock after = DataFolderLock::Take(_file);
    EXPECT_EQ(after.outcome(), Outcome::Held) << after.error();
    EXPECT_TRUE(after.error().empty());
}

TEST_F(DataFolderLockTest, ReleasedWhenTheHolderGoesAndHeldAgainstTheSameProcess) {
    {
        const DataFolderLock first = DataFolderLock::Take(_file);
        ASSERT_EQ(first.outcome(), Outcome::Held);
        // A second open of the file is a second lock, refused even here.
        EXPECT_EQ(DataFolderLock::Take(_file).outcome(), Outcome::Busy);
        // Being declared after `first`, this child is killed before `first` lets go at the end of
        // the block.
        LockHolder other(_file);
        EXPECT_EQ(other.outcome(), Outcome::Busy);
    }
    LockHolder other(_file);
    EXPECT_EQ(other.outcome(), Outcome::Held);
}

TEST_F(DataFolderLockTest, TheFileIsOwnerOnlyAndALeftOverOneIsNoLock) {
    std::ofstream(_file) << "left by a copy that crashed";
    ::chmod(_file.c_str(), 0644);
    // The file's presence and contents do not count as a lock; taking it also narrows the mode
    // from 0644.
    const DataFolderLock lock = DataFolderLock::Take(_file);
    EXPECT_EQ(lock.outcome(), Outcome::Held) << lock.error();
    EXPECT_EQ(fs::status(_file).permissions(), kOwnerOnly);

    const fs::path fresh = _temp.path() / "fresh.lock";
    const DataFolderLock made = DataFolderLock::Take(fresh);
    EXPECT_EQ(made.outcome(), Outcome::Held) << made.error();
    EXPECT_EQ(fs::status(fresh).permissions(), kOwnerOnly);
}

TEST_F(DataFolderLockTest, AFileThatCannotBeLockedIsRefusedWithTheReason) {
    const fs::path folder = _temp.path() / "a folder.lock";
    fs::create_directory(folder);
    const fs::path link = _temp.path() / "link.lock";
    fs::create_symlink(_temp.path() / "elsewhere", link);
    struct Case {
        const char* name;
        fs::path file;
        const char* reason;
    };
    // The reasons are pieces of the system's error texts. For the link it is "Too many levels of
    // symbolic links", which opening a link gives when links are not to be followed.
    const Case cases[] = {
        {"no such folder", _temp.path() / "missing" / "game.lock", "No such file"},
        {"a folder", folder, "Is a directory"},
        {"a link", link, "symbolic links"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DataFolderLock lock = DataFolderLock::Take(c.file);
        EXPECT_EQ(lock.outcome(), Outcome::Unusable);
        EXPECT_NE(lock.error().find(c.file.string()), std::string::npos) << lock.error();
        EXPECT_NE(lock.error().find(c.reason), std::string::npos) << lock.error();
    }
    // The link's target did not exist beforehand, so finding it now would mean the lock file was
    // created through the link.
    EXPECT_FALSE(fs::exists(_temp.path() / "elsewhere")) << "the link was followed";
}

TEST_F(DataFolderLockTest, AFolderWithoutWritePermissionIsRefused) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
    const fs::path folder = _temp.path() / "read-only";
    fs::create_directory(folder);
    ::chmod(folder.c_str(), 0500);
    // Mode 0500 lets the folder be read and entered but no file be created in it.
    const DataFolderLock lock = DataFolderLock::Take(folder / "game.lock");
    ::chmod(folder.c_str(), 0700);
    EXPECT_EQ(lock.outcome(), Outcome::Unusable);
    EXPECT_NE(lock.error().find("Permission denied"), std::string::npos) << lock.error();
}

} // namespace
