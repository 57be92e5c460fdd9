#pragma once

#include <array>
#include <chrono>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace player_service {

struct RateLimitConfig {
    // What the binary allows a client address by default: far beyond a game's one registration
    // a launch, even for many players behind one address.
    static constexpr double kServiceRate = 5;
    double per_second = 0; // 0: no limit (the service's binary defaults to kServiceRate)
    double burst = 100;
    size_t max_addresses = 1 << 16; // memory bound: about 100 bytes an address
};

// A token bucket per client address. IPv6 addresses count by their /64, the block one client
// is usually given, so that a client cannot take a fresh bucket per address. When the table is
// full, the full buckets (ones no different from a new one) make room, else the least spent.
class RateLimiter {
public:
    using Clock = std::chrono::steady_clock;
    explicit RateLimiter(RateLimitConfig config);

    // 0 when `address` may go on now (one token taken), else the whole seconds to wait.
    int Take(std::string_view address, Clock::time_point now);
    // Addresses with a bucket now; never above the configured bound.
    size_t Tracked();

private:
    struct Bucket {
        double tokens;
        Clock::time_point updated;
    };
    struct Shard {
        std::mutex mutex;
        std::unordered_map<std::string, Bucket> buckets;
    };
    static std::string KeyOf(std::string_view address);
    double Refilled(const Bucket& bucket, Clock::time_point now) const;
    void MakeRoom(Shard& shard, Clock::time_point now);

    RateLimitConfig config_;
    size_t per_shard_;
    static constexpr size_t kShards = 16; // so that threads seldom share a lock
    std::array<Shard, kShards> shards_;
};

} // namespace player_service
