#include "base/Text.h"

#include <cstdio>
#include <cstring>

namespace pnd {

bool copyText(char* out, size_t capacity, const char* source) {
    if (capacity == 0) return false;
    size_t i = 0;
    for (; source[i]; ++i) {
        if (i + 1 >= capacity) {
            out[i] = '\0';
            return false;
        }
        out[i] = source[i];
    }
    out[i] = '\0';
    return true;
}

bool appendText(char* out, size_t capacity, const char* source) {
    size_t used = strnlen(out, capacity);
    if (used >= capacity) return false;
    return copyText(out + used, capacity - used, source);
}

bool formatTextV(char* out, size_t capacity, const char* format, va_list args) {
    if (capacity == 0) return false;
    int needed = vsnprintf(out, capacity, format, args);
    if (needed < 0) {
        out[0] = '\0';
        return false;
    }
    return (size_t)needed < capacity;
}

bool formatText(char* out, size_t capacity, const char* format, ...) {
    va_list args;
    va_start(args, format);
    bool fit = formatTextV(out, capacity, format, args);
    va_end(args);
    return fit;
}

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c; }

void lowerAsciiInPlace(char* text) {
    for (; *text; ++text) *text = lowerAscii(*text);
}

bool equalsIgnoreCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (lowerAscii(*a) != lowerAscii(*b)) return false;
    return *a == *b;
}

bool startsWith(const char* text, const char* prefix) {
    return strncmp(text, prefix, strlen(prefix)) == 0;
}

bool startsWithIgnoreCase(const char* text, const char* prefix) {
    for (; *prefix; ++text, ++prefix)
        if (!*text || lowerAscii(*text) != lowerAscii(*prefix)) return false;
    return true;
}

}  // namespace pnd
