#include "util/Timestamp.h"

#include "base/Text.h"

namespace pnd {

void formatTimestamp(const platform::LocalTime& time, char out[25]) {
    static const char* const weekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const char* weekday =
        time.weekday >= 0 && time.weekday < 7 ? weekdays[time.weekday] : "???";
    const char* month = time.month >= 1 && time.month <= 12 ? months[time.month - 1] : "???";
    // Bounded: a year beyond 9999 is cut rather than written past the 25 bytes.
    formatText(out, 25, "%s %s %2d %02d:%02d:%02d %d", weekday, month, time.day, time.hour,
               time.minute, time.second, time.year);
}

void logTimestamp(char out[25]) {
    platform::LocalTime now;
    platform::localTime(&now);
    formatTimestamp(now, out);
}

}  // namespace pnd
