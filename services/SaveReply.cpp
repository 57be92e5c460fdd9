/*
 * Reduces a save reply to one yes or no and logs the outcome.
 */
#include "services/SaveReply.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>

bool LogSaveReply(const std::string& reply) {
    // With exceptions switched off, malformed text gives a discarded value, which the is_object()
    // test below rejects.
    auto json = nlohmann::json::parse(reply, nullptr, false);
    if (!json.is_object() || !json.contains("success")) {
        eng::Log::Error("####> Save reply unreadable (" + std::to_string(reply.size()) +
                        " characters)");
        return false;
    }
    const auto& success = json["success"];
    // A string is taken without its quotes, which dump() would keep. So true and "True" both end
    // as "true", while 1 becomes "1" and counts as failed.
    std::string text = success.is_string() ? success.get<std::string>() : success.dump();
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    bool stored = text == "true";
    eng::Log::Debug((stored ? "####> Save Succ." : "####> Save Failed.") + text);
    return stored;
}
