/*
 * Opens the log anew for each line and appends to it; a log that cannot be opened drops the line
 * and the removal goes on.
 */
#include "cleanup/CleanupLog.h"

#include <stdarg.h>

#include "platform/platform.h"
#include "util/FileHelpers.h"
#include "util/Timestamp.h"

namespace pnd {

CleanupLog::CleanupLog(const char* startDirectory, const char* name) {
    // An unknown start directory leaves the path empty, which turns line() off.
    if (startDirectory[0]) joinPath(path_, startDirectory, name);
}

void CleanupLog::line(const char* format, ...) {
    if (path_.empty()) return;
    LongText text;
    va_list args;
    va_start(args, format);
    formatTextV(text.buffer(), text.capacity(), format, args);
    va_end(args);
    text.sync();
    char stamp[25];
    logTimestamp(stamp);
    platform::File file(platform::openTextFile(path_.c_str(), "a"));
    if (!file) return;
    fputs(stamp, file);
    fputc(' ', file);
    fputs(text.c_str(), file);
    fputc('\n', file);
}

}  // namespace pnd
