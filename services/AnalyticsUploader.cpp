/*
 * Moves the event log to the service in batches and keeps the position reached. ReadBatch turns
 * the log's bytes from a given offset into one JSON array and reports where it stopped; Post sends
 * such a body and waits, while Send only starts the request and leaves its answer to Delivered.
 * ReadOffset and WriteOffset hold that position between runs, so an offset stored before its batch
 * is confirmed would lose those events.
 */
#include "services/AnalyticsUploader.h"

#include "engine/device/SafeFile.h"

#include <charconv>
#include <fstream>
#include <nlohmann/json.hpp>

namespace {
bool IsEventObject(const std::string& line) {
    // With exceptions turned off, broken text parses to a discarded value, which is no object, so
    // a damaged line gives false instead of throwing.
    auto parsed = nlohmann::json::parse(line, nullptr, false);
    return parsed.is_object();
}
} // namespace

bool AnalyticsUploader::ReadBatch(const std::filesystem::path& log, std::uint64_t offset,
                                  std::uint64_t limit, std::size_t maxEvents, Batch& out,
                                  std::string& error) {
    out = Batch{};
    // A batch that takes no line ends where it began, so storing its end moves nothing.
    out.end = offset;
    std::ifstream in(log, std::ios::binary);
    if (!in || !in.seekg(static_cast<std::streamoff>(offset))) {
        error = "cannot read " + log.string();
        return false;
    }
    out.body = "[";
    std::string line;
    while (out.events < maxEvents && out.end < limit && std::getline(in, line)) {
        // A line the writer has not finished lies past `limit`: leave it for the next batch.
        const std::uint64_t next = out.end + line.size() + 1;
        // The 1 is the newline getline removed: from offset 0, "{}" ends at 3, so a limit of 2
        // leaves it out. End of file means the newline is missing and the count would be one too
        // many.
        if (next > limit || in.eof()) break;
        // The first event is exempt, or a line above the cap would hold up the log for good.
        if (out.events > 0 && out.body.size() + line.size() > kMaxBodyBytes) break;
        // Moved before the check below, so skipped lines are passed for good too; a batch of
        // nothing else has the body "[]", no events and a later end.
        out.end = next;
        if (!IsEventObject(line)) {
            ++out.skipped;
            continue;
        }
        if (out.events++ > 0) out.body += ',';
        out.body += line;
    }
    out.body += ']';
    return true;
}

std::optional<std::uint64_t> AnalyticsUploader::ReadOffset(const std::filesystem::path& file,
                                                           std::string& note) {
    // A byte count has at most 20 digits; anything longer is not one.
    constexpr std::size_t kMaxOffsetBytes = 32;
    std::string text, error;
    switch (eng::ReadSmallFile(file, kMaxOffsetBytes, text, error)) {
    case eng::SmallFile::Missing:
        return 0;
    case eng::SmallFile::Unreadable:
        note = "Analytics: cannot read " + file.string() + ": " + error;
        return std::nullopt;
    case eng::SmallFile::Read:
    case eng::SmallFile::TooLarge:
        break; // not a number, as below
    }
    std::uint64_t offset = 0;
    // The whole text must be digits: "12" followed by a newline stops early and counts as
    // unreadable, as does a number too big for 64 bits.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), offset);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) {
        note = "Analytics: " + file.string() + " is unreadable; sending the log from its start";
        return 0;
    }
    return offset;
}

bool AnalyticsUploader::WriteOffset(const std::filesystem::path& file, std::uint64_t offset,
                                    std::string& error) {
    if (eng::WriteFileAtomically(file, std::to_string(offset), error)) return true;
    error = "cannot store the sent offset in " + file.string() + ": " + error;
    return false;
}

bool AnalyticsUploader::Post(const std::string& url, const std::string& body,
                             const std::atomic<bool>& cancel, std::string& error) {
    const eng::HttpResponse response = _http.Post(url, body, kContentType, &cancel);
    return Delivered(response.status, response.error, error);
}

std::shared_ptr<eng::HttpRequest> AnalyticsUploader::Send(const std::string& url,
                                                          std::string body) {
    return eng::Http::Post(url, std::move(body), kContentType, kConnectTimeout, kTotalTimeout);
}

bool AnalyticsUploader::Delivered(long status, const std::string& transferError,
                                  std::string& error) {
    // A transfer error outweighs the status, so an answer that broke off after a 200 still counts
    // as undelivered.
    if (!transferError.empty()) {
        error = transferError;
        return false;
    }
    // Only a 2xx confirms the batch: a redirect or an informational answer delivered nothing.
    if (status < 200 || status >= 300) {
        error = "HTTP " + std::to_string(status);
        return false;
    }
    return true;
}
