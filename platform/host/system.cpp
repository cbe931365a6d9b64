// System queries on the host: the C library's locale and clock, the Windows
// version that PND_HOST_WINVER pretends, and Windows-1252 as the ANSI code page.
#include <errno.h>
#include <locale.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <cstdio>

#include "platform/platform.h"

namespace pnd {
namespace platform {

const char* localeName() {
    const char* name = setlocale(LC_CTYPE, NULL);
    return name ? name : "C";
}

unsigned long userLocale() {
    Key key(openRegistryKey(CurrentUser, "Control Panel\\International"));
    Text<16> text;
    if (!key || !queryRegistryText(key, "Locale", text)) return 0;
    char* end = nullptr;
    unsigned long locale = strtoul(text.c_str(), &end, 16);
    return end && *end == '\0' ? locale : 0;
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

unsigned long lastSystemError() {
    switch (errno) {
        case 0: return 0;
        case ENOENT: return 2;         // ERROR_FILE_NOT_FOUND
        case ENOTDIR: return 3;        // ERROR_PATH_NOT_FOUND
        case EACCES:
        case EPERM:
        case EISDIR: return 5;         // ERROR_ACCESS_DENIED
        case ENOMEM: return 8;         // ERROR_NOT_ENOUGH_MEMORY
        case EBUSY:
        case ETXTBSY: return 32;       // ERROR_SHARING_VIOLATION
        case EEXIST: return 80;        // ERROR_FILE_EXISTS
        case EINVAL: return 87;        // ERROR_INVALID_PARAMETER
        case ENOSPC: return 112;       // ERROR_DISK_FULL
        case ENAMETOOLONG: return 206; // ERROR_FILENAME_EXCED_RANGE
        case EOVERFLOW: return 234;    // ERROR_MORE_DATA
        default: return 31;            // ERROR_GEN_FAILURE
    }
}

void writeStandardOutput(const char* text) {
    if (text) fputs(text, stdout);
    fflush(stdout);
}

void writeStandardError(const char* text) {
    if (text) fputs(text, stderr);
    fflush(stderr);
}

// Windows-1252 as Windows maps it: 0x80 to 0x9F hold the typographic
// characters (the five bytes that code page leaves undefined map to the C1
// control of the same value), every other byte is its own code point.
namespace {

// Windows-1252's characters of the bytes 0x80 to 0x9F; the other bytes are
// the code points of their value.
const unsigned short HighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The code point of the UTF-8 sequence at `text`, its length in *length; -1
// for a byte that starts no sequence, a cut or overlong one.
long decodeUtf8(const unsigned char* text, size_t* length) {
    unsigned char lead = text[0];
    size_t count = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3
                 : (lead & 0xF8) == 0xF0 ? 4 : 0;
    if (count == 0) return -1;
    long code = count == 1 ? lead : lead & (0x7F >> count);
    for (size_t i = 1; i < count; ++i) {
        if ((text[i] & 0xC0) != 0x80) return -1;
        code = code << 6 | (text[i] & 0x3F);
    }
    static const long Least[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < Least[count] || code > 0x10FFFF) return -1;
    *length = count;
    return code;
}

int windows1252Byte(long code) {
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) return (int)code;
    for (int i = 0; i < 32; ++i)
        if (HighControls[i] == code) return 0x80 + i;
    return -1;
}

}  // namespace

bool utf8ToAnsi(const char* text, char* out, size_t capacity) {
    if (capacity == 0) return false;
    size_t written = 0;
    for (const unsigned char* p = (const unsigned char*)text; *p;) {
        size_t length = 0;
        long code = decodeUtf8(p, &length);
        int byte = code < 0 ? -1 : windows1252Byte(code);
        if (byte < 0 || written + 1 >= capacity) {
            out[0] = '\0';
            return false;
        }
        out[written++] = (char)byte;
        p += length;
    }
    out[written] = '\0';
    return true;
}

bool ansiToUnicode(const char* text, wchar_t* out, size_t capacity, size_t* length) {
    *length = 0;
    size_t i = 0;
    for (; text[i]; ++i) {
        if (i >= capacity) {
            *length = 0;
            return false;
        }
        unsigned char byte = (unsigned char)text[i];
        out[i] = (byte >= 0x80 && byte < 0xA0) ? (wchar_t)HighControls[byte - 0x80]
                                               : (wchar_t)byte;
    }
    *length = i;
    return true;
}

bool fileNameToUtf8(const char* name, char* out, size_t capacity) {
    size_t length = strlen(name);
    if (length >= capacity) return false;
    for (const unsigned char* p = (const unsigned char*)name; *p;) {
        size_t used = 0;
        if (decodeUtf8(p, &used) < 0) return false;
        p += used;
    }
    memcpy(out, name, length + 1);
    return true;
}

}  // namespace platform
}  // namespace pnd
