// Helpers for the tests of the control file, the run sequence and completion.
#pragma once

#include <map>
#include <string>

#include "config/ControlFile.h"
#include "run/Installation.h"
#include "support/Scratch.h"

namespace pnd {
namespace testing {

// The nineteen configuration strings by their keys.
inline std::map<std::string, std::string> configurationOf(const Configuration& c) {
    return {
        {"jvmRequiredVersion", c.range.required.c_str()},
        {"jvmMinVersion", c.range.min.c_str()},
        {"jvmMaxVersion", c.range.max.c_str()},
        {"jvmVersion", c.jvmVersion.c_str()},
        {"jvmName", c.jvmName.c_str()},
        {"jvmCommandName", c.jvmCommandName.c_str()},
        {"jvmSelfExtractor", c.jvmSelfExtractor.c_str()},
        {"jvmHomeDir", c.jvmHomeDir.c_str()},
        {"jvmExtraParameters", c.jvmExtraParameters.c_str()},
        {"jvmClasspathSwitch", c.jvmClasspathSwitch.c_str()},
        {"loaderClasspath", c.loaderClasspath.c_str()},
        {"loaderJavaCommand", c.loaderJavaCommand.c_str()},
        {"systemSecurityPolicyFilename", c.systemSecurityPolicyFilename.c_str()},
        {"userSecurityPolicyFilename", c.userSecurityPolicyFilename.c_str()},
        {"keystoreFilename", c.keystoreFilename.c_str()},
        {"appletUrl", c.appletUrl.c_str()},
        {"startGuiCommand", c.startGuiCommand.c_str()},
        {"checkGuiRunningCommand", c.checkGuiRunningCommand.c_str()},
        {"searchForJvm", c.searchForJvm.c_str()},
    };
}
inline std::map<std::string, std::string> configurationOf(const Installation& c) {
    return configurationOf(c.configuration);
}

// Fills every configuration string with a marker, to see which ones a step
// leaves alone.
inline void markConfiguration(Configuration& c) {
    const char* m = "marker";
    c.range.required.set(m), c.range.min.set(m), c.range.max.set(m);
    c.jvmVersion.set(m), c.jvmName.set(m), c.jvmCommandName.set(m), c.jvmSelfExtractor.set(m);
    c.jvmHomeDir.set(m), c.jvmExtraParameters.set(m), c.jvmClasspathSwitch.set(m);
    c.loaderClasspath.set(m), c.loaderJavaCommand.set(m), c.systemSecurityPolicyFilename.set(m);
    c.userSecurityPolicyFilename.set(m), c.keystoreFilename.set(m), c.appletUrl.set(m);
    c.startGuiCommand.set(m), c.checkGuiRunningCommand.set(m), c.searchForJvm.set(m);
}
inline void markConfiguration(Installation& c) { markConfiguration(c.configuration); }

inline bool loadControlFile(Installation& c) {
    ControlFile reader;
    return reader.load(c.configuration);
}

inline bool parseControlFile(Installation& c, const char* fileName) {
    ControlFile reader;
    return reader.parseKeys(c.configuration, fileName);
}

// The lines of a log without their time stamps (CR LF kept).
inline std::string logLines(const std::string& path) { return withoutTimestamps(readFile(path)); }

}  // namespace testing
}  // namespace pnd
