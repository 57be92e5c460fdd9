#pragma once

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace player_service_testing {

using Fields = std::vector<std::pair<std::string, std::string>>;

// A whole HTTP/1.1 request posting `fields` as a multipart form, byte for byte as sent.
inline std::string MultipartRequest(const std::string& path, const Fields& fields) {
    const std::string boundary = "reefdash-0c1a";
    std::string body;
    for (const auto& [name, value] : fields)
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name +
                "\"\r\n\r\n" + value + "\r\n";
    body += "--" + boundary + "--\r\n";
    return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: multipart/form-data; " +
           "boundary=" + boundary + "\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
}

struct RawReply {
    int status = 0; // 0: the connection ended before a whole reply
    std::string body;
};

// One TCP connection to a loopback port, written and read by hand: the tests decide where a
// request is cut and how slowly it arrives, which no HTTP client lets them do.
class RawClient {
public:
    explicit RawClient(int port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int yes = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes); // each piece on its own
        connected_ =
            ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawClient() { ::close(fd_); }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool connected() const { return connected_; }

    bool Send(std::string_view data) {
        while (!data.empty()) {
            const ssize_t n = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
            if (n <= 0) return false;
            data.remove_prefix(static_cast<size_t>(n));
        }
        return true;
    }
    // Ends the sending side, as a client does that has said all it will.
    void EndSending() { ::shutdown(fd_, SHUT_WR); }
    // Sends `data` cut before each offset of `cuts` (rising), pausing between the pieces so
    // that each arrives on its own.
    bool SendInPieces(std::string_view data, const std::vector<size_t>& cuts,
                      std::chrono::microseconds pause = std::chrono::milliseconds(1)) {
        size_t from = 0;
        for (size_t cut : cuts) {
            if (!Send(data.substr(from, cut - from))) return false;
            std::this_thread::sleep_for(pause);
            from = cut;
        }
        return Send(data.substr(from));
    }

    // The next reply on the connection (status and body by Content-Length), waiting at most
    // `patience` for it.
    RawReply Read(std::chrono::milliseconds patience = std::chrono::seconds(20)) {
        RawReply reply;
        const auto until = std::chrono::steady_clock::now() + patience;
        size_t head_end = std::string::npos;
        size_t length = 0;
        // Replies that came together are already buffered: each is looked for before reading.
        for (;;) {
            if (head_end == std::string::npos) {
                head_end = buffer_.find("\r\n\r\n");
                const size_t at = buffer_.find("Content-Length: ");
                if (head_end != std::string::npos && at != std::string::npos && at < head_end)
                    length = std::stoul(buffer_.substr(at + 16));
            }
            if (head_end != std::string::npos && buffer_.size() >= head_end + 4 + length) break;
            if (!Receive(until)) return reply;
        }
        reply.status = std::stoi(buffer_.substr(9, 3));
        reply.body = buffer_.substr(head_end + 4, length);
        buffer_.erase(0, head_end + 4 + length);
        return reply;
    }
    // Whether the service closed the connection within `patience` (replies before are skipped).
    bool ClosedWithin(std::chrono::milliseconds patience) {
        const auto until = std::chrono::steady_clock::now() + patience;
        while (Receive(until)) {
        }
        return closed_;
    }

private:
    bool Receive(std::chrono::steady_clock::time_point until) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        pollfd ready{fd_, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0)
            return false;
        char chunk[8192];
        const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
        if (n <= 0) {
            closed_ = true;
            return false;
        }
        buffer_.append(chunk, static_cast<size_t>(n));
        return true;
    }

    int fd_;
    bool connected_ = false;
    bool closed_ = false;
    std::string buffer_;
};

} // namespace player_service_testing
