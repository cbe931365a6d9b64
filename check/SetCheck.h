// pndcheck: checks an installation set as the launcher will read it, for the
// set's author. It reads the set with the launcher's own readers and rules
// (the control file, the manifest, the version rule, the class path and the
// installer's command line) and changes nothing in it.
#pragma once

namespace pnd {

// The program's exit statuses.
enum CheckStatus {
    StatusClean = 0,
    StatusWarnings = 1,
    StatusErrors = 2,  // also a set that cannot be read
    StatusUsage = 3,   // an unknown option, or two directories
};

// The program: "pndcheck [--explain] [--json] [SET_DIRECTORY]".
int runSetCheck(int argc, char** argv);

}  // namespace pnd
