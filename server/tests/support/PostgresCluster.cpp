/*
 * Runs a throwaway PostgreSQL server for a test by driving the installed `initdb` and `pg_ctl` as
 * child processes. The constructor finds the binaries, creates the cluster in the temporary folder
 * and starts it, and the destructor stops it if `running_` says it is still up. Every tool goes
 * through `RunTool`, which waits for it and turns a failure into an exception carrying its output.
 * Databases are created over libpq through the socket in that same folder, so `NewDatabase` needs
 * a started server.
 */
#include "server/tests/support/PostgresCluster.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <libpq-fe.h>
#include <memory>
#include <pwd.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace player_service_testing {
namespace {

namespace fs = std::filesystem;

// The system account for `chown` and `runuser`; the database role of the same name is spelled out
// separately, in the `initdb` arguments and in `Uri`.
constexpr const char* kServerUser = "postgres";

// The newest of Debian's installed versions, each under /usr/lib/postgresql/<major>/bin.
std::string FindBinaries() {
    const fs::path root = "/usr/lib/postgresql";
    std::error_code error;
    int newest = -1;
    // With the error code, a missing folder gives an empty loop instead of an exception, so the
    // clearer message below is the one thrown.
    for (const auto& entry : fs::directory_iterator(root, error)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        if (!fs::exists(entry.path() / "bin" / "initdb")) continue;
        // Compared as numbers: 16 beats 9, while as text "9" would sort last.
        newest = std::max(newest, std::atoi(name.c_str()));
    }
    if (newest < 0)
        throw std::runtime_error(
            "PostgreSQL is not installed (no /usr/lib/postgresql/*/bin/initdb);"
            " tools/setup.sh installs it");
    return (root / std::to_string(newest) / "bin").string();
}

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

PostgresCluster::PostgresCluster() : bin_(FindBinaries()) {
    // `initdb` will run as the server's user and must be able to create `data` inside a folder
    // that root made.
    if (::geteuid() == 0) {
        const passwd* user = ::getpwnam(kServerUser);
        if (!user)
            throw std::runtime_error("no user \"postgres\" to run PostgreSQL as; the postgresql"
                                     " package creates it (tools/setup.sh)");
        if (::chown(dir_.path().c_str(), user->pw_uid, user->pw_gid) != 0)
            throw std::runtime_error("cannot hand " + dir_.path().string() + " to postgres");
    }
    // No fsync: the tests stop the server, never the machine.
    RunTool("initdb", {"-D", (dir_ / "data").string(), "-U", "postgres", "-A", "trust", "--no-sync",
                       "-E", "UTF8", "--locale=C"});
    Start();
}

PostgresCluster::~PostgresCluster() {
    if (!running_) return;
    try {
        // An immediate stop skips the shutdown checkpoint, which is wasted on data about to be
        // deleted. Nothing may be thrown out of a destructor, hence the catch.
        RunTool("pg_ctl", {"stop", "-D", (dir_ / "data").string(), "-m", "immediate", "-w"});
    } catch (const std::exception&) {
        // The folder goes anyway; a server left without it stops at its next checkpoint.
    }
}

// `-w` returns once the server accepts connections, or fails after 60 seconds, so callers can
// connect straight away. `-k` puts the socket in the folder, the empty `listen_addresses` turns
// TCP off and `-F` turns fsync off.
void PostgresCluster::Start() {
    // pg_ctl hands these options to a shell: the folder's name is mkdtemp's, letters and digits.
    RunTool("pg_ctl",
            {"start", "-D", (dir_ / "data").string(), "-l", (dir_ / "server.log").string(), "-w",
             "-t", "60", "-o", "-k " + dir_.path().string() + " -c listen_addresses= -F"});
    running_ = true;
}

void PostgresCluster::Stop() {
    RunTool("pg_ctl", {"stop", "-D", (dir_ / "data").string(), "-m", "fast", "-w"});
    // Reached only if the stop succeeded; after a failure the flag stays true and the destructor
    // tries again.
    running_ = false;
}

// libpq takes a `host` that begins with a slash as a socket directory, not a machine name.
std::string PostgresCluster::Uri(const std::string& database) const {
    return "postgresql:///" + database + "?host=" + dir_.path().string() + "&user=postgres";
}

std::string PostgresCluster::NewDatabase() {
    // The count outlives `Stop` and `Start`, so names go `store_1`, `store_2` and do not repeat
    // within a cluster.
    const std::string name = "store_" + std::to_string(++databases_);
    // `PQconnectdb` returns an object even when connecting fails; it holds the error text and
    // still needs `PQfinish`.
    std::unique_ptr<PGconn, void (*)(PGconn*)> admin(PQconnectdb(Uri("postgres").c_str()),
                                                     PQfinish);
    if (PQstatus(admin.get()) != CONNECTION_OK)
        throw std::runtime_error(std::string("cannot reach the test cluster: ") +
                                 PQerrorMessage(admin.get()));
    // The name is this fixture's own, never outside input.
    const std::string create = "CREATE DATABASE " + name;
    std::unique_ptr<PGresult, void (*)(PGresult*)> result(PQexec(admin.get(), create.c_str()),
                                                          PQclear);
    if (PQresultStatus(result.get()) != PGRES_COMMAND_OK)
        throw std::runtime_error(std::string("cannot create a database: ") +
                                 PQerrorMessage(admin.get()));
    return Uri(name);
}

void PostgresCluster::RunTool(const std::string& tool, std::vector<std::string> args) const {
    std::vector<std::string> argv;
    // The `--` keeps `runuser` from taking the tool's own options as its own.
    if (::geteuid() == 0) argv = {"runuser", "-u", kServerUser, "--"};
    argv.push_back(bin_ + "/" + tool);
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> raw;
    // These pointers lead into the strings of `argv`, so `argv` must be complete first: growing it
    // later could move them.
    for (std::string& arg : argv)
        raw.push_back(arg.data());
    raw.push_back(nullptr);

    // A file needs no draining while the tool runs, as a pipe would. Each run of the same tool
    // overwrites the last, so an error shows only the failing run.
    const fs::path output = dir_ / (tool + ".out");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Must follow the open above, since it copies whatever standard output is at that point.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, STDIN_FILENO);
    pid_t pid = -1;
    const int spawned = ::posix_spawnp(&pid, raw[0], &actions, nullptr, raw.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // `posix_spawnp` returns its error number; the child's own result comes from `waitpid`.
    if (spawned != 0) throw std::runtime_error("cannot run " + argv[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Death by a signal counts as failure too. When the server does not start, the reason is
    // usually in its log, not in what `pg_ctl` printed.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(tool + " failed:\n" + ReadAll(output) +
                                 (tool == "pg_ctl" ? ReadAll(dir_ / "server.log") : ""));
}

} // namespace player_service_testing
