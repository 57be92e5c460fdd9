/*
 * Counts answered requests and their latency per route in atomics and prints the totals as
 * Prometheus text. Count turns a route and a status into array indices and bumps the matching
 * cells; Render reads the same cells without stopping the counting, so one page can mix requests
 * counted before and after it began. Labels come from the fixed tables in the header, which keeps
 * the number of series bounded whatever clients send.
 */
#include "server/Metrics.h"

#include <algorithm>
#include <cstdio>

namespace player_service {

// A route missing from kRoutes gets the last index, so "unknown" must stay the last entry there.
size_t Metrics::RouteIndex(std::string_view route) {
    const auto found = std::find(kRoutes.begin(), kRoutes.end(), route);
    return found == kRoutes.end() ? kRoutes.size() - 1
                                  : static_cast<size_t>(found - kRoutes.begin());
}

// A status not in the table, such as 418, shares the last slot, whose table value 0 Render prints
// as "other".
size_t Metrics::StatusIndex(int status) {
    const auto found = std::find(kStatuses.begin(), kStatuses.end(), status);
    return found == kStatuses.end() ? kStatuses.size() - 1
                                    : static_cast<size_t>(found - kStatuses.begin());
}

void Metrics::Count(std::string_view route, int status,
                    std::chrono::steady_clock::duration latency) {
    const size_t r = RouteIndex(route);
    requests_[r][StatusIndex(status)].fetch_add(1, std::memory_order_relaxed);
    const double seconds = std::chrono::duration<double>(latency).count();
    // The first bound not below the latency is chosen, so bounds are inclusive, as "le" requires:
    // 0.003 s goes to index 3 (0.005), exactly 1 s to index 10, and 3 s to index 12, the extra
    // slot past the last bound.
    const size_t bucket = static_cast<size_t>(
        std::lower_bound(kBuckets.begin(), kBuckets.end(), seconds) - kBuckets.begin());
    latency_buckets_[r][bucket].fetch_add(1, std::memory_order_relaxed);
    // Whole microseconds let the sum live in an integer atomic; the fraction of each request is
    // dropped, and Render divides by 1e6.
    latency_micros_[r].fetch_add(
        static_cast<uint64_t>(
            std::chrono::duration_cast<std::chrono::microseconds>(latency).count()),
        std::memory_order_relaxed);
}

std::string Metrics::Render(int in_flight) const {
    std::string text;
    char line[512];
    auto add = [&](const char* format, auto... values) {
        // Output beyond 511 characters is cut off, so each format with its values must stay
        // shorter than that.
        std::snprintf(line, sizeof line, format, values...);
        text += line;
    };
    text += "# HELP player_service_requests_total Requests answered, by route and status.\n"
            "# TYPE player_service_requests_total counter\n";
    for (size_t r = 0; r < kRoutes.size(); ++r) {
        for (size_t s = 0; s < kStatuses.size(); ++s) {
            const uint64_t count = requests_[r][s].load(std::memory_order_relaxed);
            // Most of the 84 route and status pairs never occur, so a series appears only once it
            // has counted something.
            if (count == 0) continue;
            const std::string status = kStatuses[s] ? std::to_string(kStatuses[s]) : "other";
            add("player_service_requests_total{route=\"%s\",status=\"%s\"} %llu\n",
                std::string(kRoutes[r]).c_str(), status.c_str(),
                static_cast<unsigned long long>(count));
        }
    }
    text += "# HELP player_service_request_duration_seconds From the request's head to its "
            "answer.\n# TYPE player_service_request_duration_seconds histogram\n";
    for (size_t r = 0; r < kRoutes.size(); ++r) {
        const std::string route(kRoutes[r]);
        uint64_t cumulative = 0;
        for (size_t b = 0; b <= kBuckets.size(); ++b) {
            // Cells hold separate counts but Prometheus expects running totals: cells 2, 3, 0 are
            // printed as 2, 5, 5.
            cumulative += latency_buckets_[r][b].load(std::memory_order_relaxed);
            if (b < kBuckets.size())
                add("player_service_request_duration_seconds_bucket{route=\"%s\",le=\"%g\"} "
                    "%llu\n",
                    route.c_str(), kBuckets[b], static_cast<unsigned long long>(cumulative));
            else
                add("player_service_request_duration_seconds_bucket{route=\"%s\",le=\"+Inf\"} "
                    "%llu\n",
                    route.c_str(), static_cast<unsigned long long>(cumulative));
        }
        add("player_service_request_duration_seconds_sum{route=\"%s\"} %.6f\n", route.c_str(),
            static_cast<double>(latency_micros_[r].load(std::memory_order_relaxed)) / 1e6);
        // Reusing the running total keeps the count equal to the "+Inf" bucket even while requests
        // are being counted.
        add("player_service_request_duration_seconds_count{route=\"%s\"} %llu\n", route.c_str(),
            static_cast<unsigned long long>(cumulative));
    }
    add("# HELP player_service_store_errors_total Requests the store failed to answer.\n"
        "# TYPE player_service_store_errors_total counter\n"
        "player_service_store_errors_total %llu\n",
        static_cast<unsigned long long>(store_errors_.load(std::memory_order_relaxed)));
    add("# HELP player_service_requests_in_flight Requests received and not yet answered.\n"
        "# TYPE player_service_requests_in_flight gauge\n"
        "player_service_requests_in_flight %d\n",
        in_flight);
    return text;
}

} // namespace player_service
