// System queries on the host: the C library's locale and clock, and the
// Windows version that PND_HOST_WINVER pretends.
#include <locale.h>
#include <stdlib.h>
#include <time.h>

#include <cstdio>

#include "platform/platform.h"

namespace pnd {
namespace platform {

const char* localeName() {
    const char* name = setlocale(LC_CTYPE, NULL);
    return name ? name : "C";
}

void localTime(LocalTime* out) {
    if (!out) return;
    time_t now = time(NULL);
    struct tm parts;
    if (!localtime_r(&now, &parts)) {
        out->year = 1970;
        out->month = 1;
        out->day = 1;
        out->hour = out->minute = out->second = 0;
        out->weekday = 4;
        return;
    }
    out->year = parts.tm_year + 1900;
    out->month = parts.tm_mon + 1;
    out->day = parts.tm_mday;
    out->hour = parts.tm_hour;
    out->minute = parts.tm_min;
    out->second = parts.tm_sec;
    out->weekday = parts.tm_wday;
}

// Without PND_HOST_WINVER the host claims Windows XP (NT 5.1, build 2600), as
// GetVersion packs it: build in the high word, minor and major version in the
// low word's bytes. PND_HOST_WINVER takes decimal or 0x-prefixed hex; a value
// that is not a number falls back to the same default.
unsigned long windowsVersion() {
    const unsigned long defaultVersion = 0x0A280105UL;
    const char* text = getenv("PND_HOST_WINVER");
    if (!text || !*text) return defaultVersion;
    int base = 10;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text += 2;
    }
    char* end = NULL;
    unsigned long value = strtoul(text, &end, base);
    if (end == text || *end != '\0') return defaultVersion;
    return value & 0xFFFFFFFFUL;
}

void writeStandardOutput(const char* text) {
    if (text) fputs(text, stdout);
    fflush(stdout);
}

}  // namespace platform
}  // namespace pnd
