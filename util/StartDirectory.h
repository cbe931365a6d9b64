// The start directory that startdir.txt names, and the one rule by which it is
// "another directory" than the working directory. The clean-up hand-off and
// the copy of the logs both decide by it, so a set started in place never
// hands its user's own directory to cleanup.exe while keeping its logs, or
// the other way round.
#pragma once

#include "base/Text.h"

namespace pnd {

// The environment variable by which the launcher tells cleanup.exe the start
// directory, where cleanup.exe writes its log: startdir.txt goes as soon as
// cleanup.exe has been started.
const char StartDirectoryVariable[] = "PNDSTARTDIR";

// Sets StartDirectoryVariable to the start directory for the programs this
// process starts from now on; an empty one is not handed on.
void handOnStartDirectory(const char* startDirectory);

// The first line of startdir.txt without trailing blanks, CR and LF; empty
// when the file is missing, unreadable or blank, and when the line is longer
// than 259 characters: a cut line could name another directory.
void readStartDirectory(PathText& startDirectory);

// True when the start directory is named and is not the working directory.
// Both are compared as full long path names ("C:\Set\.", "C:/Set", the 8.3
// form and a trailing separator all name C:\Set), without regard to case. A
// start directory that cannot be made a full path counts as none.
bool isOtherDirectory(const char* startDirectory, const char* workingDirectory);

}  // namespace pnd
