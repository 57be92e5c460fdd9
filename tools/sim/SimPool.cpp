/*
 * Plays runs in parallel by forking a process for each and reading its result back through a pipe
 * as one line of text. PlayAll tops up the running workers to the job limit, waits for one to end,
 * collects its line and repeats until nothing is left to start or reap. Results land in slots
 * indexed by plan, so the order in which workers finish does not matter.
 */
#include "tools/sim/SimPool.h"

#include <cerrno>
#include <map>
#include <optional>
#include <sys/wait.h>
#include <unistd.h>

namespace sim {
namespace fs = std::filesystem;

namespace {
// The plan a child is playing, and the parent's read end of its pipe, to be closed once the line
// is read.
struct Worker {
    std::size_t index;
    int pipe;
};

// In the child: plays, writes the result line, and leaves without running the parent's exit
// handlers.
[[noreturn]] void RunChild(const RunPlan& plan, const fs::path& dataDir, int out) {
    // Stays 1 until the whole line is written, so an exception or a short write reaches the parent
    // as a failure.
    int status = 1;
    try {
        fs::create_directories(dataDir);
        const std::string line = Encode(PlayRun(plan, dataDir)) + "\n";
        // One short line, below the pipe's buffer: a single write delivers it whole.
        if (write(out, line.data(), line.size()) == static_cast<ssize_t>(line.size())) status = 0;
    } catch (const std::exception&) {
    }
    // The error_code form does not throw; an exception here would be outside the try block.
    std::error_code ec;
    fs::remove_all(dataDir, ec);
    _exit(status);
}

// Reads until end of file, which comes only when every write end is closed. A read error ends it
// early with what has arrived.
std::string ReadAll(int fd) {
    std::string text;
    char buffer[512];
    for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) != 0;) {
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
}
} // namespace

std::vector<RunResult> PlayAll(const std::vector<RunPlan>& plans, int jobs, const fs::path& scratch,
                               const std::function<void(const std::string&)>& problem) {
    // One slot per plan; a slot stays empty when its run fails.
    std::vector<std::optional<RunResult>> results(plans.size());
    std::map<pid_t, Worker> running;
    std::size_t next = 0;
    auto describe = [&](std::size_t i) {
        return std::string(NameOf(plans[i].mode)) + " run, skill " +
               std::to_string(plans[i].skill) + ", seed " + std::to_string(plans[i].seed);
    };
    while (next < plans.size() || !running.empty()) {
        while (next < plans.size() && static_cast<int>(running.size()) < jobs) {
            int fds[2];
            if (pipe(fds) != 0) {
                problem("cannot open a pipe to a worker");
                return {};
            }
            const pid_t pid = fork();
            if (pid == 0) {
                close(fds[0]);
                // Does not return, so the child never goes on into the parent's loop.
                RunChild(plans[next], scratch / ("run-" + std::to_string(next)), fds[1]);
            }
            // The parent drops its write end before the next fork. Otherwise later children would
            // inherit it and the read could wait on them.
            close(fds[1]);
            if (pid < 0) {
                close(fds[0]);
                problem("cannot start a worker for the " + describe(next));
                ++next;
                continue;
            }
            running[pid] = {next++, fds[0]};
        }
        int status = 0;
        // Waits for whichever child ends first. The line is read only afterwards, which works
        // because it fits the pipe's buffer and the child never blocks on writing.
        const pid_t done = waitpid(-1, &status, 0);
        if (done < 0) {
            if (errno == EINTR) continue;
            break;
        }
        auto it = running.find(done);
        if (it == running.end()) continue;
        const std::string line = ReadAll(it->second.pipe);
        close(it->second.pipe);
        // A result counts only if the child left with 0 and its line decodes.
        auto result = WIFEXITED(status) && WEXITSTATUS(status) == 0 ? Decode(line) : std::nullopt;
        if (result) {
            result->tables = plans[it->second.index].tablesName;
            results[it->second.index] = std::move(result);
        } else {
            problem("the " + describe(it->second.index) + " failed (status " +
                    std::to_string(status) + ")");
        }
        running.erase(it);
    }
    std::vector<RunResult> played;
    for (auto& result : results)
        if (result) played.push_back(std::move(*result));
    return played;
}

} // namespace sim
