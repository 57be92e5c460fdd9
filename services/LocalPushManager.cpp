/*
 * Schedules the reminders of the notification table. UpdatePush walks the rows: ReadFireTime
 * splits and checks the time, FiringMoment joins it to a calendar day, and the moment goes to the
 * plugin as a string of digits with the looked-up text. A row whose time is refused is logged and
 * skipped, and the rest go on.
 */
#include "services/LocalPushManager.h"

#include "data/LocalPush.h"
#include "data/StringForUI.h"
#include "engine/core/Log.h"
#include "services/QorvLocalPush.h"

#include <chrono>
#include <cstdio>
#include <optional>

namespace {
struct TimeOfDay {
    int hour, minute, second;
};

// fireTime is HHMMSS as a decimal number; anything else cannot be scheduled.
std::optional<TimeOfDay> ReadFireTime(const Dovr::LocalPush& row) {
    const int t = row.fireTime;
    // Negative numbers stop here, so the divisions and remainders below cannot give negative
    // parts.
    if (t < 0 || t > 999999) {
        eng::Log::Warning("####> LocalPush " + row.uid + ": fireTime " + std::to_string(t) +
                          " has more than six digits; not scheduled");
        return std::nullopt;
    }
    // Leading zeros are lost in a number, so 83005 is 08:30:05: 83005 / 10000 = 8, 830 % 100 = 30,
    // 83005 % 100 = 5.
    const TimeOfDay time{t / 10000, t / 100 % 100, t % 100};
    // Six digits can still be no time: 126000 splits into 12, 60 and 0 and is refused.
    if (time.hour > 23 || time.minute > 59 || time.second > 59) {
        eng::Log::Warning("####> LocalPush " + row.uid + ": fireTime " + std::to_string(t) +
                          " is no time of day; not scheduled");
        return std::nullopt;
    }
    return time;
}

// The calendar day `fireDay` days after `now`, at `time`.
eng::LocalDateTime FiringMoment(const eng::LocalDateTime& now, int fireDay, TimeOfDay time) {
    using namespace std::chrono;
    // Adding to a count of days carries over month and year ends: 30 January plus 3 days is 2
    // February.
    const sys_days date =
        sys_days{year_month_day{year{now.year}, month{static_cast<unsigned>(now.month)},
                                day{static_cast<unsigned>(now.day)}}} +
        days{fireDay};
    const year_month_day fields{date};
    // The time of day is copied unchanged, and the weekday counts from 0 for Sunday to 6 for
    // Saturday.
    return {static_cast<int>(fields.year()),
            static_cast<int>(static_cast<unsigned>(fields.month())),
            static_cast<int>(static_cast<unsigned>(fields.day())),
            time.hour,
            time.minute,
            time.second,
            static_cast<int>(weekday{date}.c_encoding())};
}

std::string MessageText(const std::string& message) {
    const Dovr::StringForUI* record = Dovr::StringForUIData::Get(message);
    // A message without a record serves as the text itself.
    return record ? record->Value() : message;
}
} // namespace

LocalPushManager& LocalPushManager::instance() {
    static LocalPushManager manager;
    return manager;
}

void LocalPushManager::UpdateAllLocalPushes(bool force) {
    // Without force, a reminder whose uid has left the table stays scheduled, because UpdatePush
    // touches only uids it finds there.
    if (force) {
        eng::Log::Debug("####> Remove Push");
        RemoveAllLocalPushes();
    }
    eng::Log::Debug("####> Update Push");
    UpdatePush();
}

void LocalPushManager::UpdatePush() {
    // One moment for the whole table, so rows scheduled around midnight agree on the day.
    const eng::LocalDateTime now = eng::Clock::LocalNow();
    for (const Dovr::LocalPush& row : Dovr::LocalPushData::EnumerateList()) {
        // Removed before the time is checked, so a row with a refused fireTime also loses its
        // earlier reminder.
        QorvLib::QorvLocalPush::RemoveLocalPush(row.uid);
        const auto time = ReadFireTime(row);
        if (!time) continue;
        const auto fire = FiringMoment(now, row.fireDay, *time);
        QorvLib::QorvLocalPush::AddLocalPush(row.uid, ConvertDateToLocalPushString(fire),
                                             MessageText(row.message), 1, "");
    }
}

void LocalPushManager::RemoveAllLocalPushes() {
    QorvLib::QorvLocalPush::RemoveAllLocalPushes();
}

void LocalPushManager::RemovePush(std::string_view key) {
    QorvLib::QorvLocalPush::RemoveLocalPush(key);
}

std::string LocalPushManager::ConvertDateToLocalPushString(const eng::LocalDateTime& date) {
    // The widths are minimums, but six 32-bit ints of at most 11 characters plus the terminator
    // need 67, so the text is never cut.
    char text[80];
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", date.year, date.month, date.day,
                  date.hour, date.minute, date.second);
    return text;
}
