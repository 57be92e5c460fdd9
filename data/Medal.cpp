/*
 * Finds the medal for a score in the normal or the hard table, through one shared search over the
 * rows in insertion order.
 */
#include "data/Medal.h"

namespace Dovr {
namespace {
template <class Row> MedalResult FindBand(const std::deque<Row>& rows, int score) {
    for (const Row& row : rows) {
        // Both ends count, and the earlier row wins: with bands 0 to 10 and 10 to 20, a score of
        // 10 gets the first.
        if (row.minScore <= score && score <= row.maxScore)
            return {row.path, row.grade, row.speech};
    }
    return {};
}
} // namespace

MedalResult Medal::GetDataByScore(int score) {
    return FindBand(MedalData::_medals().Records(), score);
}

MedalResult MedalForHard::GetDataByScore(int score) {
    return FindBand(MedalForHardData::_medalForHards().Records(), score);
}

SpreadDictinaryTemplete<Medal>& MedalData::_medals() {
    static SpreadDictinaryTemplete<Medal> index;
    return index;
}

SpreadDictinaryTemplete<MedalForHard>& MedalForHardData::_medalForHards() {
    static SpreadDictinaryTemplete<MedalForHard> index;
    return index;
}

} // namespace Dovr
