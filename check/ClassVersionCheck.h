// The Java the set's classes need, read from their class files: the
// installer's main class (looked up along the class path, in directories and
// jars) and the test class, against the oldest Java the control file admits.
#pragma once

#include "base/Text.h"
#include "check/Findings.h"
#include "check/SetReading.h"

namespace pnd {

// Adds the findings, and fills reading.classes for --explain.
void checkClassVersions(SetReading& reading, Findings& findings);

// The Java feature release a class file version needs (52: 8, 55: 11); 0
// for a version no Java release has.
int javaForClassVersion(int major);

// A feature release as people name it: "1.1" to "1.4", then "5", "8", "11".
void javaName(int feature, Text<16>& out);

}  // namespace pnd
