// The values of the control file pnd.control, one member per key, after the
// defaults were filled in. The run reads it; each step takes the parts it needs.
#pragma once

#include "base/Text.h"
#include "jvm/VersionRange.h"

namespace pnd {

struct Configuration {
    // jvmRequiredVersion, jvmMinVersion, jvmMaxVersion.
    VersionRange range;
    VersionText jvmVersion;
    VersionText jvmName;
    PathText jvmCommandName;
    LongText jvmSelfExtractor;
    PathText jvmHomeDir;
    LongText jvmExtraParameters;
    LongText jvmClasspathSwitch;
    LongText loaderClasspath;
    LongText loaderJavaCommand;
    PathText systemSecurityPolicyFilename;
    PathText userSecurityPolicyFilename;
    PathText keystoreFilename;
    LongText appletUrl;
    // Read from the control file, but no step uses them.
    LongText startGuiCommand;
    LongText checkGuiRunningCommand;
    Text<100> searchForJvm;  // 99 characters

    // The set installs a Java Plug-in and opens the applet page instead of
    // starting the Java installer.
    bool isPluginMode() const { return jvmName.equalsIgnoreCase("Java Plug-in"); }
};

}  // namespace pnd
