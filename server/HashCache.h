#pragma once

#include <array>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace player_service {

// What was read of a player, by the SHA-256 digest of one of its secrets. Players never change
// once committed, so an entry never goes stale; a hit saves a read transaction, whose WAL locks
// every request thread would otherwise queue on. Only committed rows may be remembered. Split in
// shards by the digest's first byte so threads seldom share a lock; a full shard is emptied.
template <typename Value> class HashCache {
public:
    explicit HashCache(size_t capacity) : shard_capacity_(capacity / kShards + 1) {}

    std::optional<Value> Find(const std::string& digest) const {
        const Shard& shard = shards_[ShardIndex(digest)];
        std::lock_guard lock(shard.mutex);
        auto found = shard.entries.find(digest);
        if (found == shard.entries.end()) return std::nullopt;
        return found->second;
    }

    void Remember(const std::string& digest, const Value& value) {
        Shard& shard = shards_[ShardIndex(digest)];
        std::lock_guard lock(shard.mutex);
        if (shard.entries.size() >= shard_capacity_) shard.entries.clear();
        shard.entries.insert_or_assign(digest, value);
    }

private:
    static constexpr size_t kShards = 16;
    struct Shard {
        mutable std::mutex mutex;
        std::unordered_map<std::string, Value> entries;
    };
    static size_t ShardIndex(const std::string& digest) {
        return digest.empty() ? 0 : static_cast<unsigned char>(digest[0]) % kShards;
    }

    size_t shard_capacity_;
    std::array<Shard, kShards> shards_;
};

} // namespace player_service
