/*
 * Holds the one notification index that LocalPushData's assets and lookups share.
 */
#include "data/LocalPush.h"

namespace Dovr {

SpreadDictinaryTemplete<LocalPush>& LocalPushData::_localPushs() {
    static SpreadDictinaryTemplete<LocalPush> index;
    return index;
}

} // namespace Dovr
