// A growable text for the few values that have no bound (the class path, a
// long PATH). It grows on the heap and never overruns; an append that cannot
// get memory leaves the text as it was and reports false.
#pragma once

#include <cstddef>

namespace pnd {

class Buffer {
public:
    // Out of line, as Text's clear(): the three stores, inlined wherever a
    // buffer is made, cost more than the call.
    __attribute__((noinline)) Buffer();
    ~Buffer();
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    bool set(const char* text);
    bool append(const char* text);
    bool append(const char* text, size_t length);
    bool append(char c);
    void clear();

    const char* c_str() const { return data_ ? data_ : ""; }
    char* buffer() { return data_; }  // null while empty and never grown
    size_t size() const { return length_; }
    bool empty() const { return length_ == 0; }

private:
    bool reserve(size_t capacity);
    bool owns(const char* text) const;

    char* data_;
    size_t length_;
    size_t capacity_;
};

}  // namespace pnd
