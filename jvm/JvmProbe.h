// Proves a JVM: finds its program under a home directory, runs the test class
// on it, and checks the reported version against the configured range.
#pragma once

#include "core/Component.h"
#include "jvm/VersionRange.h"
#include "base/Text.h"

namespace pnd {

// The program that stands in for a jre program (jre.exe, jrew.exe) in a
// runtime without it: javaw.exe while the launcher keeps its own trace (it
// made jinstall.sem, so the set held no jinstall.log of the user's own), else
// java.exe.
const char* jreStandIn(bool launchersOwnTrace);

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
