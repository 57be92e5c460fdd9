#pragma once

#include <filesystem>
#include <utility>

// The analytics SDK's default app object: it exists once the readiness check found the event
// file writable, and names that file.
class AnalyticsApp {
public:
    explicit AnalyticsApp(std::filesystem::path eventFile) : _eventFile(std::move(eventFile)) {}
    const std::filesystem::path& EventFile() const { return _eventFile; }

private:
    std::filesystem::path _eventFile;
};
