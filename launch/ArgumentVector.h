// The argument vector of a program start, and the one rule that splits a
// text into its words.
#pragma once

#include <cstddef>

namespace pnd {

// A null-terminated vector of strings that it owns. A failed allocation
// leaves the vector as it was and is remembered, so the caller checks once.
class ArgumentVector {
public:
    ArgumentVector();
    ~ArgumentVector();
    ArgumentVector(const ArgumentVector&) = delete;
    ArgumentVector& operator=(const ArgumentVector&) = delete;

    void add(const char* text);
    void add(const char* text, size_t length);
    // Splits at every single blank: two blanks give an empty word between
    // them, and an empty text gives one empty word.
    void addWords(const char* text);

    const char* const* elements() const;  // never null while complete()
    size_t count() const { return count_; }
    bool complete() const { return complete_; }

private:
    char** items_;
    size_t count_;
    size_t capacity_;
    bool complete_;
};

}  // namespace pnd
