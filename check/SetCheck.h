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

// Checks the set in `directory` (null: the current directory) and prints the
// findings, with `explain` also what the launcher will do, as text or with
// `json` as JSON lines. The set's directory becomes the current one, and the
// launcher's logs are turned off for the rest of the process. Gives
// StatusClean, StatusWarnings or StatusErrors (also for a directory that
// cannot be opened, which goes to the standard error after `program`'s name).
int checkSet(const char* program, const char* directory, bool explain, bool json);

// The program: "pndcheck [--explain] [--json] [SET_DIRECTORY]".
int runSetCheck(int argc, char** argv);

}  // namespace pnd
