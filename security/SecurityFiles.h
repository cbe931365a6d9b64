// Places the Java security policy and keystore files of the installation set
// at the destinations the control file names, creating the directories on the
// way. Silent towards the user: failures go to jinstall.log only.
#pragma once

#include "core/Component.h"
#include "base/Text.h"

namespace pnd {

// The work strings of the security step hold 259 characters; a path that
// would be longer is refused, never cut.
typedef Text<260> SecurityPathText;

class SecurityFiles : public Component {
public:
    // The result of the last of the three placements that ran; nobody acts on it.
    bool placeSecurityFiles(const char* systemPolicy, const char* userPolicy,
                            const char* keystore, const char* jvmHome,
                            const char* windowsDirectory, bool pluginMode);

    // Works out the file name in the installation set and its destination
    // path for one control-file value, creating the destination's directories.
    bool resolveDestination(const char* value, const char* jvmHome, const char* windowsDirectory,
                            SecurityPathText& source, SecurityPathText& destination);
    // True when the destination holds a file afterwards. An existing file is
    // only replaced in Java Plug-in mode, after it was moved aside.
    bool placeFile(const char* source, const char* destination, bool pluginMode);
    // Copies the destination to its ".001" name, deletes it and notes the move;
    // false, without a note, when the old file could not be copied or deleted.
    bool moveAside(const char* destination);
    bool placeKeystore(const char* value, const char* jvmHome, const char* windowsDirectory,
                       SecurityPathText& source, SecurityPathText& destination, bool pluginMode);
    // The identity.database path of the JVM's java.security, with backslashes.
    bool readIdentityDatabase(const char* jvmHome, SecurityPathText& path);
    // The same; *refused tells a line that names a path too long to use.
    bool readIdentityDatabase(const char* jvmHome, SecurityPathText& path, bool* refused);
    // The keystore's second home: profiles\<login name> below the Windows directory.
    bool userProfileDestination(const char* value, const char* windowsDirectory,
                                SecurityPathText& destination);
    // The same; *directoryFailed tells a profile directory that could not be
    // made (and was logged) from a login name that was not found.
    bool userProfileDestination(const char* value, const char* windowsDirectory,
                                SecurityPathText& destination, bool* directoryFailed);
    // Creates base\level\level... for the "/"-separated relative directory; on
    // success the relative directory holds the full path.
    bool makeDirectories(const char* base, SecurityPathText& directory);

private:
    // Logs a path that does not fit the work strings; always false.
    bool refuseLongPath(const char* path);
    bool readLoginName(bool nt, SecurityPathText& name);
};

// The name of a control-file value's file in the installation set: the last
// element of the value, after its "${java.home}" or "${user.home}" reference.
const char* securitySourceName(const char* value);
// Where the value's file is placed, the references standing for `jvmHome`
// and `windowsDirectory`, without making anything; false when the value
// names no destination (a bare name, or a reference without a directory).
bool securityDestination(const char* value, const char* jvmHome, const char* windowsDirectory,
                         Text<2000>& destination);

// The ".001" name that an existing security file is moved aside to; false
// when it does not fit.
bool moveAsideName(const char* path, SecurityPathText& out);

}  // namespace pnd
