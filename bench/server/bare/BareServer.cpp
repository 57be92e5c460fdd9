// The bare reference of bench/server/load.sh: the service's front (HttpFront) with the service's
// default settings, answering every request with a fixed small body once its form has been read.
// Load on it beside load on the service shows what the service itself adds: form checks,
// hashing, the store, metrics and the log line.
//   bench_server_bare PORT      serves on 127.0.0.1:PORT until SIGTERM or SIGINT
#include "server/HttpFront.h"
#include "server/PlayerService.h"

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <pthread.h>
#include <string>

int main(int argc, char** argv) {
    char* end = nullptr;
    const long port = argc == 2 ? std::strtol(argv[1], &end, 10) : -1;
    if (argc != 2 || *end || port < 0 || port > 65535) {
        std::cerr << "usage: bench_server_bare PORT\n";
        return 2;
    }
    // Blocked before the front starts its threads, which inherit the mask, so that sigwait
    // below takes the signal.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    player_service::AllowManyConnections();

    player_service::ServiceConfig service; // the settings the service starts with
    service.port = static_cast<int>(port);
    const player_service::FrontConfig config = player_service::FrontConfigOf(service);
    player_service::HttpFront front(config, [](const player_service::HttpRequest&) {
        return player_service::HttpReply{200, R"({"success":true})", "application/json", {}};
    });
    std::string error;
    if (front.Start(error) < 0) {
        std::cerr << "bench_server_bare: " << error << "\n";
        return 1;
    }
    int signal = 0;
    sigwait(&signals, &signal);
    front.Stop();
    return 0;
}
