// The stub of a packed installation set: the program a user starts. It
// unpacks the set appended to its own file into a new directory under the
// user's temporary directory, writes startdir.txt there with the directory it
// was started from, and runs the launcher there with its own arguments. The
// launcher's clean-up program removes the directory afterwards.
#pragma once

#include "base/Text.h"

namespace pnd {

// The log beside the start directory's other logs that says why a packed set
// could not be unpacked or started.
const char StubLogName[] = "unpack.log";

// How long unpacking may take before the user is shown that something
// happens.
const unsigned NoticeableMilliseconds = 500;

// Shows the launcher's status window with `waitText` until `finished(job)`
// says the unpacking is done. The Windows program has one; the host none.
typedef void (*WaitWindow)(const char* waitText, unsigned codePage, bool (*finished)(void*),
                           void* job);

// `arguments` is the command line after the program's name, passed on to the
// launcher as it is. Returns the launcher's exit code, or 1 when the set
// could not be unpacked or the launcher not started (after a box and a line
// in unpack.log; no unpacked directory stays then). An unpacking that takes
// noticeable time shows `waitWindow`, unless the arguments ask for quiet
// mode.
int runStub(const char* arguments, WaitWindow waitWindow);

// Unpacks the set's container of `size` bytes at `offset` of `file` into the
// existing `directory`, refusing every name that would leave it or name
// another file than it spells; false with the text for the user in `failure`.
bool unpackSetInto(const char* file, unsigned long offset, unsigned long size,
                   const char* directory, LongText& failure);

}  // namespace pnd
