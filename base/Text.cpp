#include "base/Text.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace pnd {

// With capacity 4, "abc" fits, while "abcd" leaves "abc" and gives false. A capacity of zero
// leaves no room even for the terminator, so nothing is written.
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
    size_t used = 0;
    while (used < capacity && out[used]) ++used;
    // No terminator within the capacity means there is no end to append at, so the array stays
    // untouched.
    if (used >= capacity) return false;
    return copyText(out + used, capacity - used, source);
}

namespace {

// The formatter's output: bounded, it counts what did not fit.
struct Sink {
    char* out;
    size_t capacity;
    size_t used;
    bool cut;

    void put(char c) {
        // The last position is kept free for the terminator, so used stays at most capacity - 1.
        if (used + 1 < capacity)
            out[used++] = c;
        else
            cut = true;
    }
    void repeat(char c, int count) {
        // A zero or negative count writes nothing, which lets callers pass width minus length
        // unchecked.
        for (; count > 0; --count) put(c);
    }
};

// Divides `value` by `base` (at most 16) and returns the remainder, in 16-bit
// steps of 32-bit arithmetic: the 32-bit programs then need no 64-bit
// division from the compiler's library, which costs them 2 KB.
unsigned divideSmall(unsigned long long& value, unsigned base) {
    unsigned long long quotient = 0;
    unsigned remainder = 0;
    for (int shift = 48; shift >= 0; shift -= 16) {
        uint32_t part = (remainder << 16) | (uint32_t)((value >> shift) & 0xFFFF);
        quotient |= (unsigned long long)(part / base) << shift;
        remainder = part % base;
    }
    value = quotient;
    return remainder;
}

// One integer conversion: its digits, then the padding its width asks for.
void putNumber(Sink& sink, unsigned long long magnitude, bool negative, unsigned base, bool upper,
               int width, bool zeroPad, bool leftAlign) {
    char digits[24];
    int count = 0;
    const char* alphabet = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    do {
        digits[count++] = alphabet[divideSmall(magnitude, base)];
    } while (magnitude);
    int length = count + (negative ? 1 : 0);
    if (!leftAlign && !zeroPad) sink.repeat(' ', width - length);
    if (negative) sink.put('-');
    if (!leftAlign && zeroPad) sink.repeat('0', width - length);
    while (count) sink.put(digits[--count]);
    if (leftAlign) sink.repeat(' ', width - length);
}

// Reads a width or precision, either as digits or, for '*', from the arguments. Both references
// advance, so the caller continues behind the count; without digits the result is 0.
int readCount(const char*& p, va_list& args) {
    if (*p == '*') {
        ++p;
        return va_arg(args, int);
    }
    int value = 0;
    while (*p >= '0' && *p <= '9') value = value * 10 + (*p++ - '0');
    return value;
}

void putPadded(Sink& sink, const char* text, int length, int width, bool leftAlign) {
    if (!leftAlign) sink.repeat(' ', width - length);
    for (int i = 0; i < length; ++i) sink.put(text[i]);
    if (leftAlign) sink.repeat(' ', width - length);
}

// A pointer as the GNU C library prints it; returns the text's length.
int pointerText(char* text, uintptr_t address) {
    if (!address) {
        memcpy(text, "(nil)", 6);
        return 5;
    }
    char digits[2 * sizeof address];
    int count = 0;
    for (; address; address >>= 4) digits[count++] = "0123456789abcdef"[address & 15];
    int length = 0;
    text[length++] = '0';
    text[length++] = 'x';
    while (count) text[length++] = digits[--count];
    text[length] = '\0';
    return length;
}

// The length modifiers of printf, each naming the type of its argument.
enum Length { LengthInt, LengthChar, LengthShort, LengthLong, LengthLongLong, LengthSize,
              LengthMax, LengthPointerDifference };

Length readLength(const char*& p) {
    switch (*p) {
    case 'h':
        ++p;
        if (*p != 'h') return LengthShort;
        ++p;
        return LengthChar;
    case 'l':
        ++p;
        if (*p != 'l') return LengthLong;
        ++p;
        return LengthLongLong;
    case 'z':
        ++p;
        return LengthSize;
    case 'j':
        ++p;
        return LengthMax;
    case 't':
        ++p;
        return LengthPointerDifference;
    default:
        return LengthInt;
    }
}

// The argument of a d or i conversion, whatever its length.
long long signedArgument(Length length, va_list& args) {
    switch (length) {
    case LengthChar: return (signed char)va_arg(args, int);
    case LengthShort: return (short)va_arg(args, int);
    case LengthLong: return va_arg(args, long);
    case LengthLongLong: return va_arg(args, long long);
    case LengthSize: return (long long)va_arg(args, size_t);
    case LengthMax: return va_arg(args, intmax_t);
    case LengthPointerDifference: return va_arg(args, ptrdiff_t);
    default: return va_arg(args, int);
    }
}

// The argument of a u, x or X conversion, whatever its length.
unsigned long long unsignedArgument(Length length, va_list& args) {
    switch (length) {
    case LengthChar: return (unsigned char)va_arg(args, unsigned int);
    case LengthShort: return (unsigned short)va_arg(args, unsigned int);
    case LengthLong: return va_arg(args, unsigned long);
    case LengthLongLong: return va_arg(args, unsigned long long);
    case LengthSize: return va_arg(args, size_t);
    case LengthMax: return va_arg(args, uintmax_t);
    case LengthPointerDifference: return (unsigned long long)va_arg(args, ptrdiff_t);
    default: return va_arg(args, unsigned int);
    }
}

}  // namespace

// The conversions s, c, d, i, u, x, X, p and %, with the flags 0 and -, a
// width, a precision for s, and every length modifier of printf (hh, h, l,
// ll, z, j, t), formatted as the C library does; %p as the GNU C library
// writes it ("0x" and lower-case digits, "(nil)" for null). Since the
// compiler checks each call as printf's, a conversion it accepts must take
// its argument here, or the arguments after it are read as the wrong types. A far smaller program than the C library's formatter,
// which would also bring its floating-point conversions along.
bool formatTextV(char* out, size_t capacity, const char* format, va_list args) {
    if (capacity == 0) return false;
    Sink sink = {out, capacity, 0, false};
    va_list rest;
    va_copy(rest, args);
    for (const char* p = format; *p; ++p) {
        if (*p != '%') {
            sink.put(*p);
            continue;
        }
        const char* start = p++;
        bool zeroPad = false, leftAlign = false;
        for (;; ++p) {
            if (*p == '0')
                zeroPad = true;
            else if (*p == '-')
                leftAlign = true;
            else
                break;
        }
        int width = readCount(p, rest);
        if (width < 0) {
            leftAlign = true;
            width = -width;
        }
        int precision = -1;
        if (*p == '.') {
            ++p;
            precision = readCount(p, rest);
        }
        Length length = readLength(p);
        switch (*p) {
        case 's': {
            const char* text = va_arg(rest, const char*);
            if (!text) text = "(null)";
            int length = 0;
            while (text[length] && (precision < 0 || length < precision)) ++length;
            putPadded(sink, text, length, width, leftAlign);
            break;
        }
        case 'c':
            if (!leftAlign) sink.repeat(' ', width - 1);
            sink.put((char)va_arg(rest, int));
            if (leftAlign) sink.repeat(' ', width - 1);
            break;
        case 'd':
        case 'i': {
            long long value = signedArgument(length, rest);
            unsigned long long magnitude =
                value < 0 ? 0ULL - (unsigned long long)value : (unsigned long long)value;
            putNumber(sink, magnitude, value < 0, 10, false, width, zeroPad, leftAlign);
            break;
        }
        case 'u':
        case 'x':
        case 'X':
            putNumber(sink, unsignedArgument(length, rest), false, *p == 'u' ? 10 : 16, *p == 'X',
                      width, zeroPad, leftAlign);
            break;
        case 'p': {
            char text[24];
            int length = pointerText(text, (uintptr_t)va_arg(rest, void*));
            putPadded(sink, text, length, width, leftAlign);
            break;
        }
        case '%':
            sink.put('%');
            break;
        default:
            // Not a conversion this formatter knows: it stands as written.
            for (const char* q = start; q <= p && *q; ++q) sink.put(*q);
            if (!*p) --p;
            break;
        }
    }
    va_end(rest);
    out[sink.used] = '\0';
    return !sink.cut;
}

bool formatText(char* out, size_t capacity, const char* format, ...) {
    va_list args;
    va_start(args, format);
    bool fit = formatTextV(out, capacity, format, args);
    va_end(args);
    return fit;
}

namespace textops {

namespace {

// Gives at most capacity - 1, so an unterminated buffer counts as full. The capacity must be at
// least 1, or the subtraction wraps.
size_t boundedLength(const char* data, size_t capacity) {
    size_t n = 0;
    while (n < capacity - 1 && data[n]) ++n;
    return n;
}

// Places `source` at data + from, cut to the capacity; the source may overlap
// the text.
bool place(char* data, size_t capacity, size_t& length, size_t from, const char* source) {
    if (from >= capacity) return false;
    // Measured before anything moves, because an overlapping source may lose its terminator to the
    // write. With capacity 5 and from 3, "xyz" has room for one character: length becomes 4 and
    // the result is false.
    size_t wanted = strlen(source);
    size_t room = capacity - 1 - from;
    size_t taken = wanted < room ? wanted : room;
    memmove(data + from, source, taken);
    data[from + taken] = '\0';
    length = from + taken;
    return taken == wanted;
}

}  // namespace

bool set(char* data, size_t capacity, size_t& length, const char* source) {
    return place(data, capacity, length, 0, source);
}

// From the text's end as it stands in the buffer, also after a fill through
// buffer() without sync().
bool append(char* data, size_t capacity, size_t& length, const char* source) {
    return place(data, capacity, length, boundedLength(data, capacity), source);
}

bool appendChar(char* data, size_t capacity, size_t& length, char c) {
    // This relies on the stored length, unlike the text append above. A full text is left
    // unchanged.
    if (length + 1 >= capacity) return false;
    data[length++] = c;
    data[length] = '\0';
    return true;
}

bool format(char* data, size_t capacity, size_t& length, size_t from, const char* format,
            va_list args) {
    if (from >= capacity || capacity > FormatScratch) return false;
    char scratch[FormatScratch];
    // The limit is the room left behind from, so a cut happens here and shows in fit. The placing
    // comes first in the return expression so that a cut result is still stored.
    bool fit = formatTextV(scratch, capacity - from, format, args);
    return place(data, capacity, length, from, scratch) && fit;
}

void sync(char* data, size_t capacity, size_t& length) {
    // Guarantees an end even if the filling call left none, at the cost of the last byte.
    data[capacity - 1] = '\0';
    length = boundedLength(data, capacity);
}

long find(const char* data, size_t length, const char* needle, size_t from) {
    if (from > length) return -1;
    // A match cannot run past the text, since the terminator at data[length] differs from every
    // remaining needle character.
    for (size_t i = from; i < length; ++i) {
        size_t k = 0;
        while (needle[k] && data[i + k] == needle[k]) ++k;
        if (!needle[k]) return (long)i;
    }
    // Reached with an empty needle only when from equals length; it is then found at from.
    return needle[0] ? -1 : (long)from;
}

long findLast(const char* data, size_t length, char c) {
    for (size_t i = length; i > 0; --i)
        if (data[i - 1] == c) return (long)(i - 1);
    return -1;
}

bool equals(const char* data, size_t length, const char* other) {
    size_t i = 0;
    for (; i < length; ++i)
        if (data[i] != other[i]) return false;
    // The loop has matched the whole text, so this rejects a longer other: "ab" against "abc"
    // stops at 'c'.
    return other[i] == '\0';
}

}  // namespace textops

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c; }

void lowerAsciiInPlace(char* text) {
    for (; *text; ++text) *text = lowerAscii(*text);
}

bool equalsIgnoreCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (lowerAscii(*a) != lowerAscii(*b)) return false;
    // At least one text has ended here, so they are equal only if both have.
    return *a == *b;
}

// A text shorter than the prefix fails at its own terminator, and an empty prefix matches
// everything.
bool startsWith(const char* text, const char* prefix) {
    for (; *prefix; ++text, ++prefix)
        if (*text != *prefix) return false;
    return true;
}

bool startsWithIgnoreCase(const char* text, const char* prefix) {
    for (; *prefix; ++text, ++prefix)
        if (!*text || lowerAscii(*text) != lowerAscii(*prefix)) return false;
    return true;
}

}  // namespace pnd
