// Reads the control file pnd.control of the installation set into the
// configuration strings, and fills the defaults. One object per load.
#pragma once

#include "core/Component.h"
#include "base/Text.h"

namespace pnd {

class ControlFile : public Component {
public:
    // The destinations come in the order of the control file's keys, then the
    // control file's name, which load sets. A value longer than its
    // destination is cut to the destination's capacity.
    bool load(VersionText& jvmRequiredVersion, VersionText& jvmMinVersion,
              VersionText& jvmMaxVersion, VersionText& jvmVersion, VersionText& jvmName,
              PathText& jvmCommandName, LongText& jvmSelfExtractor, PathText& jvmHomeDir,
              LongText& jvmExtraParameters, LongText& jvmClasspathSwitch,
              LongText& loaderClasspath, LongText& loaderJavaCommand,
              PathText& systemSecurityPolicyFilename, PathText& userSecurityPolicyFilename,
              PathText& keystoreFilename, LongText& appletUrl, LongText& startGuiCommand,
              LongText& checkGuiRunningCommand, Text<100>& searchForJvm,
              PathText& controlFileName);

    // Rewrites the file in place: CR dropped, LF written as CR LF, nothing
    // kept from the first Ctrl-Z on. A copy that cannot be written whole
    // leaves the file as it was. A file that a killed run left only as its
    // rewritten copy __pnd.control is taken back first.
    bool normalizeLineEndings(const char* fileName);

    bool parseKeys(VersionText& jvmRequiredVersion, VersionText& jvmMinVersion,
                   VersionText& jvmMaxVersion, VersionText& jvmVersion, VersionText& jvmName,
                   PathText& jvmCommandName, LongText& jvmSelfExtractor, PathText& jvmHomeDir,
                   LongText& jvmExtraParameters, LongText& jvmClasspathSwitch,
                   LongText& loaderClasspath, LongText& loaderJavaCommand,
                   PathText& systemSecurityPolicyFilename, PathText& userSecurityPolicyFilename,
                   PathText& keystoreFilename, LongText& appletUrl, LongText& startGuiCommand,
                   LongText& checkGuiRunningCommand, Text<100>& searchForJvm,
                   const char* fileName);

    bool applyDefaults(VersionText& jvmRequiredVersion, VersionText& jvmMinVersion,
                       VersionText& jvmVersion, VersionText& jvmName, PathText& jvmCommandName,
                       LongText& loaderClasspath);

private:
    // Logs the message to errors.log, shows it in the error box, gives false.
    bool refuse(const char* message);
    // __pnd.control under the control file's name: renamed, or, when that
    // fails and the name is free, copied and then deleted when the copy is
    // whole. False when the control file is not in place.
    bool putConvertedInPlace(const char* fileName);
};

}  // namespace pnd
