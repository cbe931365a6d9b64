// Proves a JVM: finds its program under a home directory, runs the test class
// on it, and checks the reported version against the configured range.
#pragma once

#include "core/Component.h"
#include "jvm/VersionRange.h"
#include "base/Text.h"

namespace pnd {

class JvmProbe : public Component {
public:
    bool checkJvm(const VersionRange& range, const char* versionText, const char* home,
                  PathText& commandName, PathText& found);
    bool locateJvmCommand(const VersionRange& range, const char* home, PathText& commandName,
                          PathText& found);
    bool testCandidate(const VersionRange& range, const char* candidate);
    bool runTestClass(const VersionRange& range, const char* candidate);
    bool readTestResult(const char* fileName, const VersionRange& range);
};

}  // namespace pnd
