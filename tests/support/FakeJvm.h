// Test support for the stand-in JVM (tests/standins/fakejvm.cpp): lays copies
// of it into a test's JVM tree and reads back what it recorded.
#pragma once

#include <string>
#include <vector>

namespace pnd {
namespace testing {

// Copies the stand-in to directory/name (directories made as needed) and
// writes fakejvm.version beside it; an empty version writes none, so the
// copy fails the test-class run as a broken JVM would. Returns the copy's
// path in the launcher's form.
std::string layFakeJvm(const std::string& directory, const std::string& name,
                       const std::string& version);

// Lays the recording stand-in (launchrecorder) as home\bin\<program>; `home`
// in the launcher's form, as is the program's path returned.
std::string layLaunchRecorder(const std::string& home, const std::string& program);

// One start other than the test-class run, from fakejvm.record.
struct FakeJvmStart {
    std::string commandLine;
    std::vector<std::string> arguments;  // as the program's C runtime split them
    std::string currentDirectory;
    bool classpathSet = false;
    std::string classpath;
    bool hasNativeProperties = false;
    std::string nativeProperties;  // exact bytes
    bool hasChanges = false;
    std::string changes;  // exact bytes
};
// The records of the copies in `directory`, in order; empty when none.
std::vector<FakeJvmStart> readFakeJvmStarts(const std::string& directory);

// One test-class run, from fakejvm.testruns.
struct FakeJvmTestRun {
    std::string commandLine;
    bool classpathSet = false;
};
std::vector<FakeJvmTestRun> readFakeJvmTestRuns(const std::string& directory);

// The compiled fixture TestJvm.class; "" when the build had no javac.
std::string testJvmClassPath();

// Joins with the separator the launcher's form uses (backslash on Windows).
std::string joinNative(const std::string& directory, const std::string& name);

}  // namespace testing
}  // namespace pnd
