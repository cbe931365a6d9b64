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

// The operations of Text<Capacity>, written once for every capacity: the
// template only passes its buffer, so each call site stays a call.
namespace textops {
bool set(char* data, size_t capacity, size_t& length, const char* source);
bool append(char* data, size_t capacity, size_t& length, const char* source);
bool appendChar(char* data, size_t capacity, size_t& length, char c);
// Formats into a scratch buffer on its own stack first, since an argument may
// be the text itself ("%s\\%s" of a directory and a name into the directory's
// own text), then copies the result to data + from. One scratch for every
// capacity keeps each Text's format a short call; a capacity above
// FormatScratch does not compile.
constexpr size_t FormatScratch = 2000;
bool format(char* data, size_t capacity, size_t& length, size_t from, const char* format,
            va_list args);
void sync(char* data, size_t capacity, size_t& length);
long find(const char* data, size_t length, const char* needle, size_t from);
long findLast(const char* data, size_t length, char c);
bool equals(const char* data, size_t length, const char* other);
}  // namespace textops

// The tag of a text of static storage, empty when the program starts:
// `PathText name{staticEmpty};` is laid out by the compiler, where a plain
// `PathText name;` is emptied by code that runs before WinMain.
struct StaticEmpty {};
constexpr StaticEmpty staticEmpty{};

// Capacity counts the terminating zero: Text<261> holds 260 characters.
template <size_t Capacity>
class Text {
    static_assert(Capacity > 0, "a text needs room for its terminator");

public:
    Text() { clear(); }
    constexpr explicit Text(StaticEmpty) : data_{}, length_(0) {}
    explicit Text(const char* source) { set(source); }

    bool set(const char* source) { return textops::set(data_, Capacity, length_, source); }
    // The source may be a part of this text itself.
    bool append(const char* source) { return textops::append(data_, Capacity, length_, source); }
    bool append(char c) { return textops::appendChar(data_, Capacity, length_, c); }
    bool format(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        static_assert(Capacity <= textops::FormatScratch, "a text too long to format");
        va_list args;
        va_start(args, format);
        bool fit = textops::format(data_, Capacity, length_, 0, format, args);
        va_end(args);
        return fit;
    }
    bool appendFormat(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        static_assert(Capacity <= textops::FormatScratch, "a text too long to format");
        va_list args;
        va_start(args, format);
        bool fit = textops::format(data_, Capacity, length_, length_, format, args);
        va_end(args);
        return fit;
    }

    // One call, not two stores: a text is emptied wherever one is made, and
    // inlined, the stores to a text deep in a large frame take eight bytes
    // each (a kilobyte of the shipped launcher's code).
    __attribute__((noinline)) void clear() {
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
        return textops::find(data_, length_, needle, from);
    }
    long findLast(char c) const { return textops::findLast(data_, length_, c); }

    const char* c_str() const { return data_; }
    // For system calls that fill the buffer; call sync() afterwards.
    char* buffer() { return data_; }
    void sync() { textops::sync(data_, Capacity, length_); }
    size_t size() const { return length_; }
    bool empty() const { return length_ == 0; }
    static constexpr size_t capacity() { return Capacity; }
    char operator[](size_t i) const { return data_[i]; }
    char last() const { return length_ ? data_[length_ - 1] : '\0'; }

    bool equals(const char* other) const { return textops::equals(data_, length_, other); }
    bool equalsIgnoreCase(const char* other) const { return pnd::equalsIgnoreCase(data_, other); }
    bool startsWith(const char* prefix) const { return pnd::startsWith(data_, prefix); }

private:
    char data_[Capacity];
    size_t length_;
};

// The capacities of the data model.
typedef Text<21> VersionText;
typedef Text<261> PathText;
typedef Text<1000> LongText;

}  // namespace pnd
