// cleanup.exe: started by the launcher at its end as `__cleanup.exe
// DIRECTORY`, from inside DIRECTORY, the set's working directory. It
// waits until the launcher has ended, removes the directory and then goes
// itself, leaving nothing of the set behind.
#pragma once

#include "base/Text.h"
#include "cleanup/RemovalSafety.h"

namespace pnd {

// `arguments` is the command line after the program's name: the directory,
// in double quotes or as the rest of the line (the launcher adds no quotes,
// and a directory without a short form keeps its blanks). 0 when the
// directory is gone, 1 when it was refused or something stayed.
int runCleanup(const char* arguments);

struct CleanupDecision {
    RemovalVerdict verdict;
    RemovalScope scope;
};
// Gathers the facts of the directory `given` (holding it until the next
// decision or endCleanupDecision) and judges them.
CleanupDecision decideCleanup(const char* given, const char* startDirectory);
void endCleanupDecision();

// The directory that `arguments` names; empty when it does not fit or a
// quote is not closed.
void directoryArgument(const char* arguments, PathText& out);

}  // namespace pnd
