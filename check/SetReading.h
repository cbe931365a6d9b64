// An installation set as the launcher reads it: the control file's values as
// written and after the defaults, and where each key was given.
#pragma once

#include "base/Text.h"
#include "config/Configuration.h"

namespace pnd {

// The Java the set's classes need, as far as their class files were read.
struct ClassNeeds {
    int admitted = 0;         // the oldest Java the control file admits (0: none)
    int installer = 0;        // the class file version of the installer's main class (0: unread)
    int testClass = 0;        // that of TestJvm.class (0: unread)
    PathText installerClass;  // "com/example/Main.class"
    PathText installerFrom;   // the class path entry it was found in
};

struct SetReading {
    static const int MaxKeys = 32;
    Configuration written;    // the values as the file gives them
    Configuration effective;  // after the launcher's defaults
    int keyLine[MaxKeys];     // the line of the value that counts; 0: not given
    bool hasManifest;
    ClassNeeds classes;
};

// The line of a key's value, by its name; 0 when the file does not give it.
int lineOfKey(const SetReading& reading, const char* key);

// Prints what the launcher will do with the set.
void explainSet(const SetReading& reading, bool json);

}  // namespace pnd
