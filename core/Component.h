// Base of every worker object: the user's language, detected when the object
// is built, and the operations that write the launcher's logs and boxes.
#pragma once

#include "base/Text.h"
#include "core/Phrases.h"

namespace pnd {

class Component {
public:
    Component();
    ~Component();
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    const char* languageName() const { return language.c_str(); }

    // One line to a log: appendLog creates the file, the others write only
    // to a file that exists.
    void appendLog(const char* file, const char* message);
    void log(const char* file, const char* message);
    // Label and value form: "%s %s".
    void logValue(const char* file, const char* label, const char* value);
    // Label and flag form: "%s: true" / "%s: false".
    void logFlag(const char* file, const char* label, bool flag);
    // log, logValue and logFlag to the trace jinstall.log.
    void trace(const char* message);
    void traceValue(const char* label, const char* value);
    void traceFlag(const char* label, bool flag);
    // Always to errors.log, and to the trace jinstall.log when it exists.
    void logError(const char* message);
    void logErrorValue(const char* label, const char* value);
    void logErrorFlag(const char* label, bool flag);

    // The error box: the English message and a hint to the logs in the user's language.
    void showError(const char* message);
    // The informational box: the text unchanged.
    void showMessage(const char* text);

protected:
    LongText language;

private:
    bool boxCanBeSeen(const char* text);
    void appendLogValue(const char* file, const char* label, const char* value);
    void appendLogFlag(const char* file, const char* label, bool flag);
};

}  // namespace pnd
