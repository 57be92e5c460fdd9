#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace player_service {

// The service's counters in Prometheus' text format: requests by route and status, their
// latency, store failures. Counting is a few relaxed atomic adds per request, no lock.
class Metrics {
public:
    static constexpr std::array<std::string_view, 7> kRoutes = {
        "register", "set_meta", "get_meta", "healthz", "readyz", "metrics", "unknown"};
    static constexpr std::array<int, 12> kStatuses = {200, 204, 400, 403, 404, 405,
                                                      413, 429, 431, 500, 503, 0 /* any other */};
    // Upper bounds of the latency buckets, in seconds.
    static constexpr std::array<double, 12> kBuckets = {0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025,
                                                        0.05,   0.1,   0.25,   0.5,   1,    2.5};

    void Count(std::string_view route, int status, std::chrono::steady_clock::duration latency);
    void CountStoreError() { store_errors_.fetch_add(1, std::memory_order_relaxed); }
    std::string Render(int in_flight) const;

private:
    static size_t RouteIndex(std::string_view route);
    static size_t StatusIndex(int status);

    using Counter = std::atomic<uint64_t>;
    std::array<std::array<Counter, kStatuses.size()>, kRoutes.size()> requests_{};
    std::array<std::array<Counter, kBuckets.size() + 1>, kRoutes.size()> latency_buckets_{};
    std::array<Counter, kRoutes.size()> latency_micros_{};
    Counter store_errors_ = 0;
};

} // namespace player_service
