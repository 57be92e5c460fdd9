/*
 * Defines the medal rows of the two modes, their table assets and the result of a lookup by score.
 * Each mode has its own row type, and so its own index and its own name in log messages. Init
 * copies an asset's rows into that index, which GetDataByScore and Get then read.
 */
#pragma once

#include "data/ScriptableObjInit.h"
#include "data/SpreadDictinaryTemplete.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Dovr {

// The medal a score earns; all empty and grade 0 when no band holds the score.
struct MedalResult {
    // FindBand fills these fields by position, so their order here must match its braces.
    std::string path;
    float grade = 0;
    std::string speech;
};

struct MedalRow {
    std::string uid;
    std::int32_t minScore = 0;
    std::int32_t maxScore = 0;
    float grade = 0;
    std::string speech;
    std::string path;
};

struct Medal : MedalRow {
    static constexpr std::string_view TypeName = "Dovr.Medal";
    static MedalResult GetDataByScore(int score);
};

struct MedalForHard : MedalRow {
    static constexpr std::string_view TypeName = "Dovr.MedalForHard";
    static MedalResult GetDataByScore(int score);
};

class MedalData : public ScriptableObjInit {
public:
    std::vector<Medal> medals;
    void Init() override { _medals().AddAll(medals); }
    // Looks up by uid, not by score; the pointer leads to the index's own copy, or is null.
    static const Medal* Get(std::string_view key) { return _medals().Get(key); }
    static SpreadDictinaryTemplete<Medal>& _medals();
};

class MedalForHardData : public ScriptableObjInit {
public:
    std::vector<MedalForHard> medalForHards;
    void Init() override { _medalForHards().AddAll(medalForHards); }
    static const MedalForHard* Get(std::string_view key) { return _medalForHards().Get(key); }
    static SpreadDictinaryTemplete<MedalForHard>& _medalForHards();
};

} // namespace Dovr
