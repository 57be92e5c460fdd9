#pragma once

#include <string_view>

class GameUtils {
public:
    // Seconds of real time a wait on an outside service lasts before it gives up.
    static constexpr float Timeout = 30;
    // A silent log sink: callers hand it messages that are not worth a line.
    static void CreateLog(std::string_view /*msg*/, bool /*commonError*/) {}
};
