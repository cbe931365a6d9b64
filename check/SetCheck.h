// pndcheck: checks an installation set as the launcher will read it, for the
// set's author. It reads the set with the launcher's own readers and rules
// (the control file, the manifest, the version rule, the class path and the
// installer's command line) and changes nothing in it.
#pragma once

namespace pnd {

// The program: "pndcheck [--explain] [--json] [SET_DIRECTORY]". Exits 0 when
// the set is clean, 1 with warnings, 2 with errors (or when it cannot be read).
int runSetCheck(int argc, char** argv);

}  // namespace pnd
