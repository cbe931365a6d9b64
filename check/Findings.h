// The findings of the set checker, printed as a compiler prints its
// diagnostics ("pnd.control:7: warning: ...") or as JSON lines.
#pragma once

#include <cstddef>

#include "base/Text.h"

namespace pnd {

enum Severity { SeverityNote, SeverityWarning, SeverityError };

struct Finding {
    const char* file;  // a name of the set, with forward slashes
    int line;          // 0: the file as a whole
    Severity severity;
    const char* code;  // a short name of the rule, for build pipelines
    Text<720> message;
};

class Findings {
public:
    Findings() : count_(0), dropped_(0), droppedWorst_(SeverityNote) {}
    void add(const char* file, int line, Severity severity, const char* code, const char* format,
             ...) __attribute__((format(printf, 6, 7)));
    // By file (the control file first, in the order the files were first
    // named), then by line; findings of one line keep their order.
    void sort();
    void print(bool json) const;
    // 2 with an error, 1 with a warning, else 0.
    int exitCode() const;
    size_t count() const { return count_; }

private:
    static const size_t Capacity = 256;
    Finding items_[Capacity];
    size_t count_;
    size_t dropped_;
    Severity droppedWorst_;
};

// The text as a JSON string, quotes included; bytes outside ASCII become
// \u00XX of the byte's value.
void appendJsonString(class Buffer& out, const char* text);

// One line of --json, in the one shape every line has:
// {"kind":...,"file":...,"line":...,"severity":...,"code":...,"message":...}
// A null text and a line of 0 are written as null.
void appendJsonRecord(class Buffer& out, const char* kind, const char* file, int line,
                      const char* severity, const char* code, const char* message);

}  // namespace pnd
