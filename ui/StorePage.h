#pragma once

#include <string>
#include <string_view>

// The game's page in the app store, opened by the rating prompt. A deployment setting.
class StorePage {
public:
    static constexpr std::string_view kSettingKey = "store_page_url";
    static constexpr std::string_view kDefault = "https://reefdash.app/store";

    static void Set(std::string url) { Url() = std::move(url); }
    static const std::string& Get() { return Url(); }

private:
    static std::string& Url() {
        static std::string url{kDefault};
        return url;
    }
};
