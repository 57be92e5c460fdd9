#include "server/LogLine.h"
#include "server/PlayerService.h"

#include <CLI/CLI.hpp>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <pthread.h>
#include <signal.h>
#include <thread>
#include <unistd.h>

namespace {

std::string DefaultDbPath() {
    const char* data_home = std::getenv("XDG_DATA_HOME");
    if (!data_home || !*data_home) return "player-service.sqlite";
    std::filesystem::path dir = std::filesystem::path(data_home) / "reefdash";
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    return (dir / "player-service.sqlite").string();
}

} // namespace

int main(int argc, char** argv) {
    player_service::PlayerStore::ConfigureSqlite();
    player_service::ServiceConfig config;
    CLI::App app{"Reefdash player service: accounts and stored values over HTTP"};
    app.add_option("--bind", config.bind, "Address to listen on")->capture_default_str();
    app.add_option("--port", config.port, "TCP port (0: any free port)")
        ->check(CLI::Range(0, 65535))
        ->capture_default_str();
    config.db_path = DefaultDbPath();
    app.add_option("--db", config.db_path, "SQLite file holding players and their values")
        ->capture_default_str();
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& help) {
        return app.exit(help);
    } catch (const CLI::ParseError& error) {
        app.exit(error);
        return 2;
    }

    config.log = [](const std::string& line) {
        player_service::WriteLogLine(STDERR_FILENO, "player-service: ", line);
    };

    // Signals are taken by one thread so that stopping runs outside a signal handler; the
    // request threads started later inherit the blocked mask.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGTERM);
    sigaddset(&stop_signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

    try {
        player_service::PlayerService service(config);
        const int port = service.Bind();
        if (port < 0) {
            std::cerr << "player-service: cannot listen on " << config.bind << ":" << config.port
                      << std::endl;
            return 1;
        }
        config.log("listening on " + config.bind + ":" + std::to_string(port));
        std::thread watcher([&service, &stop_signals, &config] {
            // Nothing may leave a thread. One that cannot stop the service ends the process
            // instead of leaving it deaf to signals: the store is safe against being killed.
            try {
                int signal = 0;
                sigwait(&stop_signals, &signal);
                config.log("stopping on signal " + std::to_string(signal));
                service.Stop();
            } catch (const std::exception& error) {
                player_service::WriteLogLine(STDERR_FILENO,
                                             "player-service: cannot stop: ", error.what());
                std::_Exit(1);
            }
        });
        service.Run();
        pthread_kill(watcher.native_handle(), SIGTERM); // no-op when a signal already came
        watcher.join();
        config.log("stopped");
    } catch (const std::exception& error) {
        std::cerr << "player-service: " << error.what() << std::endl;
        return 1;
    }
    return 0;
}
