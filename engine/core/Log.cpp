#include "engine/core/Log.h"

#include <cstdio>

namespace eng {
namespace {
Log::Level g_level = Log::Level::Debug;
LogCapture* g_capture = nullptr;

const char* Prefix(Log::Level level) {
    switch (level) {
    case Log::Level::Warning:
        return "warning: ";
    case Log::Level::Error:
        return "error: ";
    default:
        return "";
    }
}
} // namespace

void Log::Debug(std::string_view text) {
    Write(Level::Debug, text);
}
void Log::Warning(std::string_view text) {
    Write(Level::Warning, text);
}
void Log::Error(std::string_view text) {
    Write(Level::Error, text);
}

void Log::Write(Level level, std::string_view text) {
    bool mute = false;
    if (g_capture) {
        g_capture->_lines.push_back({level, std::string(text)});
        mute = g_capture->_mute;
    }
    if (!mute && level >= g_level && g_level != Level::Off) {
        std::fprintf(stderr, "%s%.*s\n", Prefix(level), static_cast<int>(text.size()), text.data());
    }
}

void Log::SetLevel(Level level) {
    g_level = level;
}
Log::Level Log::GetLevel() {
    return g_level;
}

bool Log::ParseLevel(std::string_view name, Level& out) {
    static constexpr std::pair<std::string_view, Level> names[] = {{"debug", Level::Debug},
                                                                   {"warning", Level::Warning},
                                                                   {"error", Level::Error},
                                                                   {"off", Level::Off}};
    for (const auto& [n, l] : names) {
        if (n == name) {
            out = l;
            return true;
        }
    }
    return false;
}

LogCapture::LogCapture(bool muteStderr) : _mute(muteStderr), _previous(g_capture) {
    g_capture = this;
}
LogCapture::~LogCapture() {
    g_capture = _previous;
}

int LogCapture::Count(std::string_view fragment, Log::Level level) const {
    int n = 0;
    for (const auto& line : _lines) {
        if (line.level == level && line.text.find(fragment) != std::string::npos) ++n;
    }
    return n;
}

int LogCapture::Count(std::string_view fragment) const {
    int n = 0;
    for (const auto& line : _lines) {
        if (line.text.find(fragment) != std::string::npos) ++n;
    }
    return n;
}

} // namespace eng
