/*
 * Limits requests with token buckets spread over separately locked shards. Take maps an address to
 * its key, the key's hash picks the shard, and the bucket is refilled and charged under that
 * shard's lock. No timer runs: tokens are worked out from the time elapsed whenever a bucket is
 * looked at.
 */
#include "server/RateLimit.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cmath>
#include <cstring>
#include <functional>

namespace player_service {

RateLimiter::RateLimiter(RateLimitConfig config)
    : config_(config), per_shard_(std::max<size_t>(1, config.max_addresses / kShards)) {}

std::string RateLimiter::KeyOf(std::string_view address) {
    in6_addr v6{};
    const std::string text(address);
    if (address.find(':') == std::string_view::npos ||
        ::inet_pton(AF_INET6, text.c_str(), &v6) != 1)
        return text;
    // Clears the lower 64 bits: 2001:db8:1:2:3:4:5:6 becomes "2001:db8:1:2::/64".
    std::memset(v6.s6_addr + 8, 0, 8);
    char prefix[INET6_ADDRSTRLEN];
    ::inet_ntop(AF_INET6, &v6, prefix, sizeof prefix);
    return std::string(prefix) + "/64";
}

double RateLimiter::Refilled(const Bucket& bucket, Clock::time_point now) const {
    const double elapsed = std::chrono::duration<double>(now - bucket.updated).count();
    // At 5 per second and a burst of 100, 10 tokens become 20 after 2 s and 100 after a minute.
    // Negative elapsed time counts as zero, so it takes no tokens away.
    return std::min(config_.burst, bucket.tokens + std::max(0.0, elapsed) * config_.per_second);
}

// The caller holds the shard's lock. This scans the whole shard, so Take calls it only for a new
// key in a full one.
void RateLimiter::MakeRoom(Shard& shard, Clock::time_point now) {
    auto fullest = shard.buckets.end();
    double most = -1;
    for (auto it = shard.buckets.begin(); it != shard.buckets.end();) {
        const double tokens = Refilled(it->second, now);
        if (tokens >= config_.burst) {
            it = shard.buckets.erase(it);
            continue;
        }
        if (tokens > most) {
            most = tokens;
            fullest = it;
        }
        ++it;
    }
    // The least spent goes: a client being held back keeps its bucket however many addresses
    // come and go.
    if (shard.buckets.size() >= per_shard_ && fullest != shard.buckets.end())
        shard.buckets.erase(fullest);
}

int RateLimiter::Take(std::string_view address, Clock::time_point now) {
    if (config_.per_second <= 0) return 0;
    const std::string key = KeyOf(address);
    Shard& shard = shards_[std::hash<std::string>{}(key) % kShards];
    std::lock_guard lock(shard.mutex);
    auto found = shard.buckets.find(key);
    if (found == shard.buckets.end()) {
        if (shard.buckets.size() >= per_shard_) MakeRoom(shard, now);
        found = shard.buckets.emplace(key, Bucket{config_.burst, now}).first;
    }
    Bucket& bucket = found->second;
    bucket.tokens = Refilled(bucket, now);
    bucket.updated = now;
    if (bucket.tokens >= 1) {
        bucket.tokens -= 1;
        return 0;
    }
    // Time until one whole token, rounded up: with 0.25 tokens at 0.1 per second, 7.5 s gives 8.
    return std::max(1, static_cast<int>(std::ceil((1 - bucket.tokens) / config_.per_second)));
}

size_t RateLimiter::Tracked() {
    size_t count = 0;
    for (Shard& shard : shards_) {
        // Shards are locked in turn, so the sum is no snapshot of a single moment.
        std::lock_guard lock(shard.mutex);
        count += shard.buckets.size();
    }
    return count;
}

} // namespace player_service
