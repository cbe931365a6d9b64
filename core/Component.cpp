#include "core/Component.h"

#include <cstdio>

#include "core/StatusDisplay.h"
#include "language/Language.h"
#include "platform/platform.h"
#include "util/FileHelpers.h"
#include "util/LogNames.h"
#include "util/Timestamp.h"

namespace pnd {

namespace {

const char* orEmpty(const char* text) { return text ? text : ""; }

// Bare names are files of the working directory, also while the current
// directory is elsewhere (the self-extractor runs in the JVM's directory).
bool workingFileExists(const char* name) {
    PathText path;
    return workingFilePath(name, path) && platform::fileExists(path.c_str());
}

}  // namespace

Component::Component() { detectLanguage(language.buffer()); language.sync(); }

Component::~Component() {}

void Component::appendLog(const char* file, const char* message) {
    message = orEmpty(message);
    PathText path;
    if (!logs::areOn() || !workingFilePath(file, path)) return;
    platform::File out(platform::openTextFile(path.c_str(), "a"));
    if (!out) return;
    char stamp[25];
    logTimestamp(stamp);
    // The chain stops at the first failed write, so part of a line can stay in the file. close()
    // stands on the left of the && below so that it runs even then, and a failure that shows only
    // on flushing counts too.
    bool written = fputs(stamp, out) >= 0 && fputc(' ', out) != EOF && fputs(message, out) >= 0 &&
                   fputc('\n', out) != EOF;
    // A line that did not reach its file is not echoed either.
    written = out.close() && written;
    if (!written || !workingFileExists(logs::Terminal)) return;

    Buffer line;
    if (line.append(stamp) && line.append(' ') && line.append(message) && line.append('\n'))
        platform::writeStandardOutput(line.c_str());
}

void Component::log(const char* file, const char* message) {
    if (workingFileExists(file)) appendLog(file, message);
}

void Component::appendLogValue(const char* file, const char* label, const char* value) {
    Buffer message;
    // A null value still gives a line: label "home" with null is logged as "home" and a trailing
    // space.
    if (message.append(orEmpty(label)) && message.append(' ') && message.append(orEmpty(value)))
        appendLog(file, message.c_str());
}

void Component::logValue(const char* file, const char* label, const char* value) {
    if (workingFileExists(file)) appendLogValue(file, label, value);
}

void Component::appendLogFlag(const char* file, const char* label, bool flag) {
    Buffer message;
    if (message.append(orEmpty(label)) && message.append(flag ? ": true" : ": false"))
        appendLog(file, message.c_str());
}

void Component::logFlag(const char* file, const char* label, bool flag) {
    if (workingFileExists(file)) appendLogFlag(file, label, flag);
}

void Component::trace(const char* message) { log(logs::Install, message); }

void Component::traceValue(const char* label, const char* value) {
    logValue(logs::Install, label, value);
}

void Component::traceFlag(const char* label, bool flag) { logFlag(logs::Install, label, flag); }

// Each appendLog call echoes for itself: with jinstall.log and the logs::Terminal file both
// present, one error reaches standard output twice.
void Component::logError(const char* message) {
    appendLog(logs::Errors, message);
    trace(message);
}

void Component::logErrorValue(const char* label, const char* value) {
    appendLogValue(logs::Errors, label, value);
    traceValue(label, value);
}

void Component::logErrorFlag(const char* label, bool flag) {
    appendLogFlag(logs::Errors, label, flag);
    traceFlag(label, flag);
}

// Where nobody can see a box it would block the run for ever: its text goes
// to errors.log instead, and the exit code tells the outcome.
bool Component::boxCanBeSeen(const char* text) {
    if (platform::userCanSeeWindows()) return true;
    releaseShowSemaphore();
    appendLogValue(logs::Errors, "Not shown, no user can see this window station:", text);
    return false;
}

void Component::showError(const char* message) {
    message = orEmpty(message);
    if (!boxCanBeSeen(message)) return;
    // The message follows the system's code page (it may name a path), the
    // hint its language's own. Joined as text: a "%" in the message has no
    // special meaning.
    releaseShowSemaphore();
    platform::showMessageBox("Pindora Installer: Error", message, platform::BoxIconError,
                             platform::BoxSystemModal, errorBoxSuffix(language.c_str()),
                             codePageFor(language.c_str()));
}

void Component::showMessage(const char* text) {
    if (!boxCanBeSeen(orEmpty(text))) return;
    releaseShowSemaphore();
    platform::showMessageBox("Pindora Installer", orEmpty(text), platform::BoxIconWarning,
                             platform::BoxDefaultModality);
}

}  // namespace pnd
