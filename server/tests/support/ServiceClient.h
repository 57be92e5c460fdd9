#pragma once

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace player_service_testing {

struct Account {
    std::string public_key;
    std::string private_key;
    std::string name;
};

// The game's requests to one service, on one keep-alive connection: one client per thread.
// A status of 0 means no answer came (refused, reset or timed out).
class ServiceClient {
public:
    explicit ServiceClient(int port) : client_("127.0.0.1", port) {}

    std::pair<int, std::string>
    Post(const std::string& path, const std::vector<std::pair<std::string, std::string>>& fields) {
        httplib::MultipartFormDataItems items;
        for (const auto& [name, value] : fields)
            items.push_back({name, value, "", ""});
        auto result = client_.Post(path.c_str(), items);
        if (!result) return {0, ""};
        return {result->status, result->body};
    }
    // The account, or nothing unless the service answered 200.
    std::optional<Account> Register(const std::string& device) {
        auto [status, body] =
            Post("/player/register/", {{"realm", "reef_dash"}, {"device_id", device}});
        if (status != 200) return std::nullopt;
        auto json = nlohmann::json::parse(body);
        return Account{json.at("public_key"), json.at("private_key"), json.at("name")};
    }
    int SetMeta(const std::string& private_key, const std::string& key, const std::string& value) {
        return Post("/player/set_meta/",
                    {{"private_key", private_key}, {"key", key}, {"value", value}})
            .first;
    }
    std::pair<int, std::string> GetMeta(const std::string& public_key, const std::string& key) {
        return Post("/player/get_meta/", {{"public_key", public_key}, {"key", key}});
    }

private:
    httplib::Client client_;
};

} // namespace player_service_testing
