// cleanup.log in the start directory, beside the logs the launcher copied
// there: what cleanup.exe refused or could not remove. Nothing is written
// while all goes well, nor where no start directory is known.
#pragma once

#include "base/Text.h"

namespace pnd {

const char CleanupLogName[] = "cleanup.log";

class CleanupLog {
public:
    // The packed set's stub keeps a log of the same kind under a name of
    // its own.
    explicit CleanupLog(const char* startDirectory, const char* name = CleanupLogName);
    // One line: the time stamp and the text.
    void line(const char* format, ...) __attribute__((format(printf, 2, 3)));

private:
    PathText path_;
};

}  // namespace pnd
