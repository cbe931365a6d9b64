// The control file's versions judged by the launcher's version rule, against
// the versions Java runtimes really report.
#pragma once

#include "check/Findings.h"
#include "check/SetReading.h"

namespace pnd {

void checkVersions(const SetReading& reading, Findings& findings);

}  // namespace pnd
