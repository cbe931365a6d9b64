// The stub of a packed installation set: the program a user starts. It
// unpacks the set appended to its own file into a new directory under the
// user's temporary directory, writes startdir.txt there with the directory it
// was started from, and runs the launcher there with its own arguments. The
// launcher's clean-up program removes the directory afterwards.
#pragma once

namespace pnd {

// The log beside the start directory's other logs that says why a packed set
// could not be unpacked or started.
const char StubLogName[] = "unpack.log";

// `arguments` is the command line after the program's name, passed on to the
// launcher as it is. Returns the launcher's exit code, or 1 when the set
// could not be unpacked or the launcher not started (after a box and a line
// in unpack.log; no unpacked directory stays then).
int runStub(const char* arguments);

}  // namespace pnd
