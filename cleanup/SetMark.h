// The mark of a directory that the packed set's stub made for one run: a
// random secret written into the directory and handed on, with the
// directory's identity, in the environment that the launcher and
// cleanup.exe inherit from the stub. Only a directory whose mark agrees with
// the one handed on is removed whole; a text file or a path cannot forge it.
#pragma once

#include <stdio.h>

#include "base/Text.h"
#include "platform/platform.h"

namespace pnd {

const char SetMarkName[] = "__pndset.mark";
const char SetMarkVariable[] = "PNDSETMARK";

struct SetMark {
    char secret[33];  // 32 hexadecimal digits
    platform::EntryIdentity identity;
};

// The stub's side: a fresh secret for `directory`, written into it and put
// into this process's environment. Returns the mark's file, still open: while
// the stub runs, no other stub takes the directory for an abandoned one.
// Null when no secret can be drawn or written.
FILE* markNewDirectory(const char* directory);

// A stub's directories in `temporary` that a killed run left: marked, with
// no stub holding the mark and no launcher holding the set's lock. Removed
// whole.
void removeAbandonedDirectories(const char* temporary);

// Parses "SECRET VOLUME INDEX" (hexadecimal); false for anything else.
bool parseSetMark(const char* text, SetMark& out);

// Whether the held directory `directory` (its full path, named `pnd` and 8
// hexadecimal digits, directly in `temporary`) is the one the stub that
// started this program made: identity and secret agree with `handedOn`.
bool markAgrees(const char* directory, const platform::EntryIdentity& identity,
                const char* temporary, const char* handedOn);

// "pnd" and 8 hexadecimal digits, the stub's name for its directories.
bool isStubDirectoryName(const char* name);

}  // namespace pnd
