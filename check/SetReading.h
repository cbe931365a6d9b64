// An installation set as the launcher reads it: the control file's values as
// written and after the defaults, and where each key was given.
#pragma once

#include "config/Configuration.h"

namespace pnd {

struct SetReading {
    static const int MaxKeys = 32;
    Configuration written;    // the values as the file gives them
    Configuration effective;  // after the launcher's defaults
    int keyLine[MaxKeys];     // the line of the value that counts; 0: not given
    bool hasManifest;
};

// The line of a key's value, by its name; 0 when the file does not give it.
int lineOfKey(const SetReading& reading, const char* key);

// Prints what the launcher will do with the set.
void explainSet(const SetReading& reading, bool json);

}  // namespace pnd
