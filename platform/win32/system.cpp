// System queries: locale name, local time, the packed Windows version, output,
// the ANSI code page.
#include <windows.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

unsigned long userLocale() { return GetUserDefaultLCID(); }

// The file calls go through CreateFile (the C runtime's fopen too), and the
// registry calls keep their status there, so the thread's last error tells.
unsigned long lastSystemError() { return GetLastError(); }

// A GUI program may have no standard output at all; the write then fails quietly.
// The C runtime's own table of standard files names it, as every msvcrt.dll
// exports that table; mingw's accessor function would come with its own code.
void writeStandardOutput(const char* text) {
    FILE* out = &_iob[1];
    fputs(text, out);
    fflush(out);
}

void writeStandardError(const char* text) {
    FILE* out = &_iob[2];
    fputs(text, out);
    fflush(out);
}

// The fault seam that stops a run after a step is the host build's alone.
void passedStep(const char*) {}
bool ansiToUnicode(const char* text, wchar_t* out, size_t capacity, size_t* length) {
    *length = 0;
    if (!text[0]) return true;
    if (capacity == 0) return false;
    int size = capacity > 0x7FFFFFFF ? 0x7FFFFFFF : (int)capacity;
    // The length of the text without its terminator, so none is written.
    size_t bytes = strlen(text);
    if (bytes > 0x7FFFFFFF) return false;
    int units = MultiByteToWideChar(CP_ACP, 0, text, (int)bytes, out, size);
    if (units <= 0) return false;
    *length = (size_t)units;
    return true;
}

// Without flags, which Windows 95 does not take for these code pages: a
// character the code page lacks is found by converting back.
bool utf8ToAnsi(const char* text, char* out, size_t capacity) {
    size_t bytes = strlen(text);
    if (capacity == 0) return false;
    out[0] = '\0';
    if (bytes == 0) return true;
    if (bytes > 0x7FFFFFF || capacity < 2 || capacity > 0x7FFFFFFF) return false;
    wchar_t* wide = (wchar_t*)malloc(bytes * 2 * sizeof(wchar_t));
    wchar_t* back = wide + bytes;
    int units = wide ? MultiByteToWideChar(CP_UTF8, 0, text, (int)bytes, wide, (int)bytes) : 0;
    BOOL defaulted = FALSE;
    int written = units > 0 ? WideCharToMultiByte(CP_ACP, 0, wide, units, out, (int)capacity - 1,
                                                  NULL, &defaulted)
                            : 0;
    bool exact = written > 0 && !defaulted &&
                 MultiByteToWideChar(CP_ACP, 0, out, written, back, (int)bytes) == units &&
                 !memcmp(wide, back, (size_t)units * sizeof(wchar_t));
    for (int i = 0; exact && i < units; ++i) exact = wide[i] != 0xFFFD;
    free(wide);
    out[exact ? written : 0] = '\0';
    if (!exact) return false;
    return true;
}

bool fileNameToUtf8(const char* name, char* out, size_t capacity) {
    size_t bytes = strlen(name);
    if (capacity == 0 || bytes >= capacity || capacity > 0x7FFFFFFF) return false;
    out[0] = '\0';
    if (bytes == 0) return true;
    wchar_t* wide = (wchar_t*)malloc(bytes * sizeof(wchar_t));
    int units = wide ? MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, name, (int)bytes, wide,
                                           (int)bytes)
                     : 0;
    int written = units > 0 ? WideCharToMultiByte(CP_UTF8, 0, wide, units, out,
                                                  (int)capacity - 1, NULL, NULL)
                            : 0;
    free(wide);
    out[written > 0 ? written : 0] = '\0';
    return written > 0;
}

}  // namespace platform
}  // namespace pnd
