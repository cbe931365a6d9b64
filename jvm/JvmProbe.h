// Proves a JVM: finds its program under a home directory, runs the test class
// on it, and checks the reported version against the configured range.
#pragma once

#include "core/Component.h"
#include "base/Text.h"

namespace pnd {

class JvmProbe : public Component {
public:
    bool checkJvm(const char* requiredVersion, const char* minVersion, const char* maxVersion,
                  const char* versionText, const char* home, PathText& commandName,
                  PathText& found);
    bool locateJvmCommand(const char* requiredVersion, const char* minVersion,
                          const char* maxVersion, const char* home, PathText& commandName,
                          PathText& found);
    bool testCandidate(const char* requiredVersion, const char* minVersion,
                       const char* maxVersion, const char* candidate);
    bool runTestClass(const char* requiredVersion, const char* minVersion,
                      const char* maxVersion, const char* candidate);
    bool readTestResult(const char* fileName, const char* requiredVersion,
                        const char* minVersion, const char* maxVersion);
};

// The version rule: with a required version the version must start with it;
// otherwise, cut to the length of each bound, it must not sort before the
// minimum nor after the maximum (ignoring case). Empty bounds are open.
bool versionInRange(const char* requiredVersion, const char* minVersion, const char* maxVersion,
                    const char* version);

// The text for a program that could not be started, by the error number that
// the failed start left behind. The installer launch reports with it too.
const char* startFailureReason(int errorNumber);

}  // namespace pnd
