#include "services/AnalyticsUploader.h"

#include "engine/device/SafeFile.h"

#include <charconv>
#include <fstream>
#include <nlohmann/json.hpp>

namespace {
constexpr long kConnectTimeoutMs = 5'000;
constexpr long kTotalTimeoutMs = 15'000;

size_t Discard(char*, size_t size, size_t count, void*) {
    return size * count;
}

int CancelCheck(void* cancel, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<const std::atomic<bool>*>(cancel)->load() ? 1 : 0;
}

bool IsEventObject(const std::string& line) {
    auto parsed = nlohmann::json::parse(line, nullptr, false);
    return parsed.is_object();
}
} // namespace

AnalyticsUploader::AnalyticsUploader() : _curl(curl_easy_init()) {}

AnalyticsUploader::~AnalyticsUploader() {
    if (_curl) curl_easy_cleanup(_curl);
}

bool AnalyticsUploader::ReadBatch(const std::filesystem::path& log, std::uint64_t offset,
                                  std::uint64_t limit, std::size_t maxEvents, Batch& out,
                                  std::string& error) {
    out = Batch{};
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
        if (next > limit || in.eof()) break;
        if (out.events > 0 && out.body.size() + line.size() > kMaxBodyBytes) break;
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

std::uint64_t AnalyticsUploader::ReadOffset(const std::filesystem::path& file, std::string& note) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return 0;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::uint64_t offset = 0;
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
    if (!_curl) {
        error = "curl is not available";
        return false;
    }
    curl_easy_reset(_curl); // keeps the open connection for the next batch
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
    curl_easy_setopt(_curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(_curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(_curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(_curl, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(_curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(_curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(_curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(_curl, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
    curl_easy_setopt(_curl, CURLOPT_TIMEOUT_MS, kTotalTimeoutMs);
    curl_easy_setopt(_curl, CURLOPT_NOSIGNAL, 1L); // signals belong to the main thread
    curl_easy_setopt(_curl, CURLOPT_WRITEFUNCTION, Discard);
    curl_easy_setopt(_curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(_curl, CURLOPT_XFERINFOFUNCTION, CancelCheck);
    curl_easy_setopt(_curl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(&cancel));
    const CURLcode code = curl_easy_perform(_curl);
    curl_slist_free_all(headers);
    long status = 0;
    curl_easy_getinfo(_curl, CURLINFO_RESPONSE_CODE, &status);
    if (code != CURLE_OK) {
        error = curl_easy_strerror(code);
        return false;
    }
    if (status < 200 || status >= 300) {
        error = "HTTP " + std::to_string(status);
        return false;
    }
    return true;
}
