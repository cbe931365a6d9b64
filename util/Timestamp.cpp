#include "util/Timestamp.h"

#include "base/Text.h"

namespace pnd {

void formatTimestamp(const platform::LocalTime& time, char out[25]) {
    // Three letters a name, one name after the other.
    static const char weekdays[] = "SunMonTueWedThuFriSat";
    static const char months[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
    const char* weekday =
        time.weekday >= 0 && time.weekday < 7 ? weekdays + 3 * time.weekday : "???";
    const char* month = time.month >= 1 && time.month <= 12 ? months + 3 * (time.month - 1) : "???";
    // Bounded: a year beyond 9999 is cut rather than written past the 25 bytes.
    formatText(out, 25, "%.3s %.3s %2d %02d:%02d:%02d %d", weekday, month, time.day, time.hour,
               time.minute, time.second, time.year);
}

void logTimestamp(char out[25]) {
    platform::LocalTime now;
    platform::localTime(&now);
    formatTimestamp(now, out);
}

}  // namespace pnd
