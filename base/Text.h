// Fixed-capacity texts: the launcher's strings live in buffers whose sizes are
// part of its data model (21 bytes for versions, 261 for paths, 1000 for long
// values). Every operation is bounded and reports whether the whole text fit.
#pragma once

#include <cstdarg>
#include <cstddef>

namespace pnd {

// Bounded helpers on raw buffers, for the few places that fill a caller's array.
// Each returns false when the source had to be cut to fit.
bool copyText(char* out, size_t capacity, const char* source);
bool appendText(char* out, size_t capacity, const char* source);
bool formatText(char* out, size_t capacity, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
bool formatTextV(char* out, size_t capacity, const char* format, va_list args);

// ASCII-only case handling, as the launcher compares names and keys.
char lowerAscii(char c);
void lowerAsciiInPlace(char* text);
bool equalsIgnoreCase(const char* a, const char* b);
bool startsWith(const char* text, const char* prefix);
bool startsWithIgnoreCase(const char* text, const char* prefix);

// Capacity counts the terminating zero: Text<261> holds 260 characters.
template <size_t Capacity>
class Text {
    static_assert(Capacity > 0, "a text needs room for its terminator");

public:
    Text() { clear(); }
    explicit Text(const char* source) { set(source); }

    bool set(const char* source) {
        bool fit = copyText(data_, Capacity, source);
        length_ = strlenBounded();
        return fit;
    }
    bool append(const char* source) {
        // Appending a text to itself would read what it is writing.
        char copy[Capacity];
        if (source >= data_ && source < data_ + Capacity) {
            copyText(copy, Capacity, source);
            source = copy;
        }
        bool fit = appendText(data_, Capacity, source);
        length_ = strlenBounded();
        return fit;
    }
    bool append(char c) {
        if (length_ + 1 >= Capacity) return false;
        data_[length_++] = c;
        data_[length_] = '\0';
        return true;
    }
    // Both format into a copy first, since an argument may be this text itself
    // ("%s\\%s" of a directory and a name into the directory's own text).
    bool format(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        char composed[Capacity];
        va_list args;
        va_start(args, format);
        bool fit = formatTextV(composed, Capacity, format, args);
        va_end(args);
        copyText(data_, Capacity, composed);
        length_ = strlenBounded();
        return fit;
    }
    bool appendFormat(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        char composed[Capacity];
        va_list args;
        va_start(args, format);
        bool fit = formatTextV(composed, Capacity - length_, format, args);
        va_end(args);
        copyText(data_ + length_, Capacity - length_, composed);
        length_ = strlenBounded();
        return fit;
    }

    void clear() {
        data_[0] = '\0';
        length_ = 0;
    }
    // Shortens the text to `length` characters; a longer length changes nothing.
    void cut(size_t length) {
        if (length < length_) {
            data_[length] = '\0';
            length_ = length;
        }
    }
    // Position of `needle` at or after `from`, or -1.
    long find(const char* needle, size_t from = 0) const {
        if (from > length_) return -1;
        for (size_t i = from; i < length_; ++i) {
            size_t k = 0;
            while (needle[k] && data_[i + k] == needle[k]) ++k;
            if (!needle[k]) return (long)i;
        }
        return needle[0] ? -1 : (long)from;
    }
    long findLast(char c) const {
        for (size_t i = length_; i > 0; --i)
            if (data_[i - 1] == c) return (long)(i - 1);
        return -1;
    }

    const char* c_str() const { return data_; }
    // For system calls that fill the buffer; call sync() afterwards.
    char* buffer() { return data_; }
    void sync() {
        data_[Capacity - 1] = '\0';
        length_ = strlenBounded();
    }
    size_t size() const { return length_; }
    bool empty() const { return length_ == 0; }
    static constexpr size_t capacity() { return Capacity; }
    char operator[](size_t i) const { return data_[i]; }
    char last() const { return length_ ? data_[length_ - 1] : '\0'; }

    bool equals(const char* other) const;
    bool equalsIgnoreCase(const char* other) const { return pnd::equalsIgnoreCase(data_, other); }
    bool startsWith(const char* prefix) const { return pnd::startsWith(data_, prefix); }

private:
    size_t strlenBounded() const {
        size_t n = 0;
        while (n < Capacity - 1 && data_[n]) ++n;
        return n;
    }

    char data_[Capacity];
    size_t length_;
};

template <size_t Capacity>
bool Text<Capacity>::equals(const char* other) const {
    size_t i = 0;
    for (; i < length_; ++i)
        if (data_[i] != other[i]) return false;
    return other[i] == '\0';
}

// The capacities of the data model.
typedef Text<21> VersionText;
typedef Text<261> PathText;
typedef Text<1000> LongText;

}  // namespace pnd
