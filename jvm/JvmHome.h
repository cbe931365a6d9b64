// The home directory of a JVM, as its program's path gives it.
#pragma once

#include "base/Text.h"
#include "core/Component.h"

namespace pnd {

// The start of the last whole "bin" element of `path` (case as given): the
// backslash before it, or `path` itself when the path begins with the
// element. Null when there is none: C:\binaries and C:\Robin have none.
const char* lastBinElement(const char* path);

// The program's directory, without its own last element when that is "bin";
// logged as "jvm home dir".
void deriveJvmHome(Component& logger, const char* jvmProgram, PathText& home);

}  // namespace pnd
