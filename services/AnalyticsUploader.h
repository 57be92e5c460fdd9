#pragma once

#include "engine/net/HttpSession.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

// What the sender does with the event log: read the lines not yet delivered as one JSON array,
// post it, and keep the offset the service has confirmed in a file beside the log. Used by one
// thread at a time; nothing here logs (the engine's log is the main thread's).
class AnalyticsUploader {
public:
    struct Batch {
        std::string body;        // a JSON array of the events
        std::uint64_t end = 0;   // the offset just past the last line read
        std::size_t events = 0;  // lines in the body
        std::size_t skipped = 0; // lines that were not JSON objects (passed over, not sent)
    };

    static constexpr std::size_t kMaxBodyBytes = 512 * 1024;

    // Whole lines from `offset` up to `limit` (a size the writer has synced), at most
    // `maxEvents` of them and about kMaxBodyBytes; a longer single line still goes alone.
    static bool ReadBatch(const std::filesystem::path& log, std::uint64_t offset,
                          std::uint64_t limit, std::size_t maxEvents, Batch& out,
                          std::string& error);

    // The confirmed offset; 0 when there is none yet, or (with a note) when what it holds is
    // not a number. Nullopt (the reason in `note`) when something other than a readable file
    // is in its place, such as a folder: the offset could not be kept there either, and each
    // launch would send the whole log again.
    static std::optional<std::uint64_t> ReadOffset(const std::filesystem::path& file,
                                                   std::string& note);
    // Replaces the offset file whole (written aside, synced, renamed over).
    static bool WriteOffset(const std::filesystem::path& file, std::uint64_t offset,
                            std::string& error);

    // POSTs `body` as JSON and waits; true for a 2xx answer. The transfer is abandoned soon
    // after `cancel` turns true.
    bool Post(const std::string& url, const std::string& body, const std::atomic<bool>& cancel,
              std::string& error);
    // The same request without waiting, for the main thread: the answer comes in a later
    // frame's Http::Poll, and Delivered says what it means.
    static std::shared_ptr<eng::HttpRequest> Send(const std::string& url, std::string body);
    // True for a 2xx answer that came through; else why not.
    static bool Delivered(long status, const std::string& transferError, std::string& error);

private:
    static constexpr eng::Http::Millis kConnectTimeout{5'000};
    static constexpr eng::Http::Millis kTotalTimeout{15'000};
    static constexpr const char* kContentType = "application/json";
    eng::HttpSession _http{kConnectTimeout, kTotalTimeout}; // one connection for every batch
};
