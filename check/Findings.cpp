/*
 * Collects findings in a fixed array and writes them as text lines or as JSON records, one to a
 * line. Callers add findings first and call sort() before print(), which writes them in whatever
 * order they stand. The JSON helpers build on one another, from string to field to record, and
 * append to a Buffer that the caller owns. Explain.cpp uses the same record function, so findings
 * and explanations share one set of keys.
 */
#include "check/Findings.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "base/Buffer.h"
#include "platform/platform.h"

namespace pnd {

namespace {

const char* severityName(Severity severity) {
    return severity == SeverityError ? "error" : severity == SeverityWarning ? "warning" : "note";
}

int fileRank(const char* file) {
    if (strcmp(file, "pnd.control") == 0) return 0;
    if (strcmp(file, "META-INF/MANIFEST.MF") == 0) return 1;
    return 2;
}

bool before(const Finding& a, const Finding& b) {
    int rankA = fileRank(a.file), rankB = fileRank(b.file);
    if (rankA != rankB) return rankA < rankB;
    if (rankA == 2 && strcmp(a.file, b.file) != 0) return false;
    return a.line < b.line;
}

}  // namespace

void Findings::add(const char* file, int line, Severity severity, const char* code,
                   const char* format, ...) {
    // A full list drops the new finding and keeps the earlier 256. The number dropped and their
    // worst severity are still recorded.
    if (count_ == Capacity) {
        ++dropped_;
        if (severity > droppedWorst_) droppedWorst_ = severity;
        return;
    }
    Finding& finding = items_[count_++];
    // Only the pointers to file and code are stored, so both strings must live as long as the
    // list. The message is formatted into the finding's own buffer and may come from temporary
    // values.
    finding.file = file;
    finding.line = line;
    finding.severity = severity;
    finding.code = code;
    va_list args;
    va_start(args, format);
    formatTextV(finding.message.buffer(), finding.message.capacity(), format, args);
    va_end(args);
    finding.message.sync();
}

void Findings::sort() {
    // Insertion sort: stable, and the list is short.
    for (size_t i = 1; i < count_; ++i) {
        // An element moves only past a neighbour it is strictly before, so findings that compare
        // equal stay in the order they were added.
        for (size_t j = i; j > 0 && before(items_[j], items_[j - 1]); --j) {
            Finding swap = items_[j];
            items_[j] = items_[j - 1];
            items_[j - 1] = swap;
        }
    }
}

void appendJsonString(Buffer& out, const char* text) {
    out.append('"');
    for (const unsigned char* p = (const unsigned char*)text; *p; ++p) {
        if (*p == '"' || *p == '\\') {
            out.append('\\');
            out.append((char)*p);
        } else if (*p < 0x20 || *p >= 0x7F) {
            char escape[8];
            snprintf(escape, sizeof escape, "\\u%04x", *p);
            out.append(escape);
        } else {
            out.append((char)*p);
        }
    }
    out.append('"');
}

namespace {

void appendJsonField(Buffer& out, const char* name, const char* text) {
    appendJsonString(out, name);
    out.append(':');
    if (text)
        appendJsonString(out, text);
    else
        out.append("null");
}

}  // namespace

void appendJsonRecord(Buffer& out, const char* kind, const char* file, int line,
                      const char* severity, const char* code, const char* message) {
    char number[16];
    snprintf(number, sizeof number, "%d", line);
    out.append('{');
    appendJsonField(out, "kind", kind);
    out.append(',');
    appendJsonField(out, "file", file);
    out.append(",\"line\":");
    // The number stands without quotes, and null takes its place for 0 or less.
    out.append(line > 0 ? number : "null");
    out.append(',');
    appendJsonField(out, "severity", severity);
    out.append(',');
    appendJsonField(out, "code", code);
    out.append(',');
    appendJsonField(out, "message", message);
    out.append("}\n");
}

void Findings::print(bool json) const {
    for (size_t i = 0; i < count_; ++i) {
        const Finding& f = items_[i];
        Buffer line;
        if (json) {
            appendJsonRecord(line, "finding", f.file, f.line, severityName(f.severity), f.code,
                             f.message.c_str());
        } else {
            line.append(f.file);
            if (f.line > 0) {
                char number[16];
                snprintf(number, sizeof number, ":%d", f.line);
                line.append(number);
            }
            line.append(": ");
            line.append(severityName(f.severity));
            line.append(": ");
            line.append(f.message.c_str());
            line.append('\n');
        }
        platform::writeStandardOutput(line.c_str());
    }
    // Only the text form tells how many were dropped; the line would not be a JSON record.
    if (dropped_ > 0 && !json) {
        char more[96];
        snprintf(more, sizeof more, "pndcheck: %lu more findings left out\n",
                 (unsigned long)dropped_);
        platform::writeStandardOutput(more);
    }
}

int Findings::exitCode() const {
    int code = droppedWorst_ == SeverityError ? 2 : droppedWorst_ == SeverityWarning ? 1 : 0;
    for (size_t i = 0; i < count_; ++i) {
        // An error in the list settles the result at once, while after a warning the loop goes on,
        // since an error may still follow.
        if (items_[i].severity == SeverityError) return 2;
        if (items_[i].severity == SeverityWarning) code = 1;
    }
    return code;
}

}  // namespace pnd
