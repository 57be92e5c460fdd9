/*
 * Reads the system clock unless a fixed time point is set, and splits times into local calendar
 * fields.
 */
#include "engine/device/Device.h"

#include <ctime>

namespace eng {
namespace {
std::optional<Clock::TimePoint> g_fixed;
} // namespace

Clock::TimePoint Clock::UtcNow() {
    return g_fixed ? *g_fixed : std::chrono::system_clock::now();
}

LocalDateTime Clock::LocalNow() {
    return ToLocal(UtcNow());
}

LocalDateTime Clock::ToLocal(TimePoint t) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(t);
    std::tm fields{};
    // A time that cannot be converted gives the default fields, 1 January 1970.
    if (!localtime_r(&seconds, &fields)) return {};
    // tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
    return {fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday, fields.tm_hour,
            fields.tm_min,         fields.tm_sec,     fields.tm_wday};
}

void Clock::Set(TimePoint t) {
    g_fixed = t;
}

void Clock::Advance(std::chrono::seconds by) {
    g_fixed = UtcNow() + by;
}

void Clock::Reset() {
    g_fixed.reset();
}

} // namespace eng
