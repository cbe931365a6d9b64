// System queries: locale name, local time, the packed Windows version, output.
#include <windows.h>

#include <clocale>
#include <cstdio>

#include "platform/platform.h"

namespace pnd {
namespace platform {

// The query form of setlocale changes nothing; the launcher never sets a
// locale, so this is the runtime's start-up locale ("C").
const char* localeName() {
    const char* name = setlocale(LC_CTYPE, NULL);
    return name ? name : "";
}

void localTime(LocalTime* out) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    out->year = now.wYear;
    out->month = now.wMonth;
    out->day = now.wDay;
    out->hour = now.wHour;
    out->minute = now.wMinute;
    out->second = now.wSecond;
    out->weekday = now.wDayOfWeek;
}

unsigned long windowsVersion() { return GetVersion(); }

// A GUI program may have no standard output at all; the write then fails quietly.
void writeStandardOutput(const char* text) {
    fputs(text, stdout);
    fflush(stdout);
}

// The fault seam that stops a run after a step is the host build's alone.
void passedStep(const char*) {}

}  // namespace platform
}  // namespace pnd
