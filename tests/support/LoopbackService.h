#pragma once

#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace testing_support {

// A player-service address on 127.0.0.1 that behaves one of three ways: nobody listens
// (the request fails at once), a listener that never answers, or one that answers every
// request with `reply` under the HTTP status `status`.
class LoopbackService {
public:
    enum class Kind { Refuses, Silent, Answers };

    explicit LoopbackService(Kind kind, std::string reply = "", int status = 200)
        : _reply(std::move(reply)), _status(status) {
        _socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        ::bind(_socket, reinterpret_cast<sockaddr*>(&address), size);
        ::getsockname(_socket, reinterpret_cast<sockaddr*>(&address), &size);
        _port = ntohs(address.sin_port);
        if (kind == Kind::Refuses) {
            ::close(_socket); // the port was free a moment ago: connecting is refused
            _socket = -1;
            return;
        }
        ::listen(_socket, 8); // a silent listener never accepts: the request just waits
        if (kind == Kind::Answers) _thread = std::thread([this] { Serve(); });
    }
    ~LoopbackService() {
        _stop = true;
        if (_socket >= 0) ::shutdown(_socket, SHUT_RDWR);
        if (_thread.joinable()) _thread.join();
        if (_socket >= 0) ::close(_socket);
    }
    LoopbackService(const LoopbackService&) = delete;
    LoopbackService& operator=(const LoopbackService&) = delete;

    std::string Url() const { return "http://127.0.0.1:" + std::to_string(_port); }
    int requests() const { return _requests; }

private:
    void Serve() {
        while (!_stop) {
            int client = ::accept(_socket, nullptr, nullptr);
            if (client < 0) return;
            ReadRequest(client);
            ++_requests;
            std::string response = "HTTP/1.1 " + std::to_string(_status) + " " + Reason(_status) +
                                   "\r\nContent-Type: application/json\r\n"
                                   "Connection: close\r\nContent-Length: " +
                                   std::to_string(_reply.size()) + "\r\n\r\n" + _reply;
            ::send(client, response.data(), response.size(), MSG_NOSIGNAL);
            ::close(client);
        }
    }
    // Clients read the number; the reason text only has to be there.
    static const char* Reason(int status) { return status < 400 ? "OK" : "Error"; }
    // Reads the head and as much body as it announces.
    static void ReadRequest(int client) {
        std::string data;
        char buffer[4096];
        std::size_t headEnd = std::string::npos, length = 0;
        while (headEnd == std::string::npos || data.size() < headEnd + 4 + length) {
            ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0) return;
            data.append(buffer, static_cast<std::size_t>(n));
            if (headEnd == std::string::npos &&
                (headEnd = data.find("\r\n\r\n")) != std::string::npos) {
                auto at = data.find("Content-Length: ");
                if (at != std::string::npos && at < headEnd)
                    length = std::stoul(data.substr(at + 16));
            }
        }
    }

    int _socket = -1;
    int _port = 0;
    std::string _reply;
    int _status = 200;
    std::thread _thread;
    std::atomic<bool> _stop = false;
    std::atomic<int> _requests = 0;
};

} // namespace testing_support
