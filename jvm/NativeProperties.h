// native.properties of the working directory, through which the Java
// installer learns which JVM the launcher chose and whether it installed it.
#pragma once

namespace pnd {

void writeNativeProperties(bool installed, const char* home);

}  // namespace pnd
