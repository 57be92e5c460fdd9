/*
 * Checks the flag before each wait, so one already set, or a zero timeout, ends without awaiting a
 * frame.
 */
#include "util/WaitForFlag.h"

#include "engine/core/Time.h"

#include <limits>

namespace util {

eng::Routine WaitForFlag(DoneFlag done, float timeout) {
    float elapsed = 0;
    while (!done->load() && timeout - elapsed > std::numeric_limits<float>::denorm_min()) {
        elapsed += eng::Time::unscaledDeltaTime();
        co_await eng::NextFrame{};
    }
}

} // namespace util
