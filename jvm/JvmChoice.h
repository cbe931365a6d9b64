// The JVM that the search or the installation chose for the run.
#pragma once

#include "base/Text.h"

namespace pnd {

struct JvmChoice {
    // On entry the configured name of the JVM's program; the name found (a
    // jre command may become java.exe or javaw.exe) when one was chosen.
    PathText commandName;
    PathText program;  // the program's full path
    PathText home;     // the JVM's home directory, set when one was chosen
};

}  // namespace pnd
