// The reference player service's request handling, from raw bytes on a connection: the HTTP
// head, the multipart body and the fields and keys each operation reads. One service runs for
// the whole process, so inputs also meet the accounts and values earlier ones stored. Keys are
// drawn at random per database, so an input names the account registered at start by
// placeholders of the keys' length, swapped for its keys before sending: writes and reads of
// a real account are reached without guessing 128 random bits.
#include "FuzzSetup.h"
#include "e2e/ReferenceService.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <nlohmann/json.hpp>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr std::string_view kPublicPlaceholder = "@@public-key-of-fuzz-account@@@@";
constexpr std::string_view kPrivatePlaceholder = "@@private-key-of-fuzz-account@@@";
static_assert(kPublicPlaceholder.size() == 32 && kPrivatePlaceholder.size() == 32,
              "a key is 32 hex digits: the same length keeps Content-Length right");

struct Account {
    std::string publicKey, privateKey;
};

Account RegisterFuzzAccount(int port) {
    httplib::Client client("127.0.0.1", port);
    const httplib::MultipartFormDataItems form = {{"realm", "bubblefin_reefdash", "", ""},
                                                  {"device_id", "fuzz-device", "", ""}};
    const auto reply = client.Post("/player/register/", form);
    if (!reply || reply->status != 200) return {};
    const auto json = nlohmann::json::parse(reply->body, nullptr, false);
    if (!json.is_object()) return {};
    return {json.value("public_key", ""), json.value("private_key", "")};
}

void Swap(std::string& request, std::string_view placeholder, const std::string& key) {
    if (key.size() != placeholder.size()) return;
    for (auto at = request.find(placeholder); at != std::string::npos;
         at = request.find(placeholder, at + key.size()))
        request.replace(at, placeholder.size(), key);
}

// Sends the input, ends the sending side and reads the answer up to the service's close, so
// every input is handled in full before the next one goes.
void Exchange(int port, const std::string& request) {
    const char* data = request.data();
    const std::size_t size = request.size();
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        for (std::size_t sent = 0; sent < size;) {
            const ssize_t n = ::send(fd, data + sent, size - sent, MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += static_cast<std::size_t>(n);
        }
        ::shutdown(fd, SHUT_WR);
        char answer[4096];
        while (::recv(fd, answer, sizeof answer, 0) > 0) {
        }
    }
    ::close(fd);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static testing_support::ReferenceService service(fuzzing::Folder() / "players.sqlite");
    static const Account account = RegisterFuzzAccount(service.port());
    std::string request(fuzzing::Text(data, size));
    Swap(request, kPublicPlaceholder, account.publicKey);
    Swap(request, kPrivatePlaceholder, account.privateKey);
    Exchange(service.port(), request);
    return 0;
}
