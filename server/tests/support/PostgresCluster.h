#pragma once

#include "tests/support/TempDir.h"

#include <string>
#include <vector>

namespace player_service_testing {

// A PostgreSQL server of its own for one test: a cluster made by Debian's initdb in a temporary
// folder, listening only on a Unix socket in that folder (so clusters of tests run in parallel
// never meet), stopped and removed with the object. Run as root, as CI runs, the server runs as
// the `postgres` user the package creates, since PostgreSQL refuses to run as root. Throws
// std::runtime_error naming what is missing when PostgreSQL is not installed or does not start:
// a test that needs it fails rather than passing unseen.
class PostgresCluster {
public:
    PostgresCluster();
    ~PostgresCluster();
    PostgresCluster(const PostgresCluster&) = delete;
    PostgresCluster& operator=(const PostgresCluster&) = delete;

    // A URI for a new, empty database of the cluster, as the service's store location.
    std::string NewDatabase();
    // A fast stop, as when the database server is taken down under load: connections are cut,
    // committed transactions are kept.
    void Stop();
    void Start();

private:
    std::string Uri(const std::string& database) const;
    // Runs a PostgreSQL program (as the server's user); throws with its output when it fails.
    void RunTool(const std::string& tool, std::vector<std::string> args) const;

    testing_support::TempDir dir_{"reefdash-pg"};
    std::string bin_;
    bool running_ = false;
    int databases_ = 0;
};

} // namespace player_service_testing
