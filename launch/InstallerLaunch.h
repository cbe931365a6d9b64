// The launch of the Java installer: the class path with its swing rule, the
// argument vector, the start and its failure report.
#pragma once

#include <cstddef>

#include "core/Component.h"
#include "base/Buffer.h"
#include "base/Text.h"
#include "launch/ArgumentVector.h"
#include "launch/CommandRunner.h"

namespace pnd {

// What the installer is started with: the JVM chosen and the control file's values.
struct InstallerCommand {
    const char* jvmProgram;
    const char* jvmHome;
    const char* extraParameters;  // jvmExtraParameters
    const char* classpathSwitch;  // jvmClasspathSwitch
    const char* loaderClasspath;
    const char* javaCommand;  // loaderJavaCommand
    const char* destination;  // of -q DEST, or null
    bool quiet;
};

class InstallerLaunch {
public:
    // The status display ends (the show semaphore is released) right before
    // the start.
    explicit InstallerLaunch(Component& logger) : logger_(logger), ran_(false), exitCode_(0) {}

    // Starts the installer and waits for it; false, with its log line and
    // box, when it could not be started.
    bool launch(const InstallerCommand& command);
    // Whether the installer was started and ended, and the code it ended with.
    bool ran() const { return ran_; }
    int exitCode() const { return exitCode_; }

    // The swing archive the class path may take: the set's own, else the
    // JVM's. Only the JRE 1.1 programs (no "java" in their name) take it.
    static void swingArchiveFor(const char* jvmHome, LongText& swingFile);
    static bool takesSwingArchive(const char* jvmProgram);

    // Builds the class path from the ";"-separated loader class path. False
    // only when memory ran out (the class path is never cut).
    bool buildClassPath(const char* loaderClasspath, const char* swingFile, bool oldCommand,
                        Buffer& classPath);
    bool appendClassPathEntry(Buffer& classPath, const char* entry, const char* swingFile,
                              bool oldCommand);
    // The installer's argument vector, as it is started; false when memory ran out.
    static bool installerArguments(ArgumentVector& arguments, const char* jvmProgram,
                                   const char* extraParameters, const char* classpathSwitch,
                                   const char* classPath, const char* javaCommand,
                                   const char* destination, bool quiet);
    bool buildInstallerArguments(const char* jvmProgram, const char* extraParameters,
                                 const char* classpathSwitch, const char* classPath,
                                 const char* javaCommand, const char* destination, bool quiet);
    // True when the program could be started; it has ended when this returns.
    bool startInstaller(const char* program, const char* const* arguments);
    // The display form of a vector: blanks between elements, and quotes around
    // an element with a blank and no quote of its own.
    static bool joinArguments(const char* const* arguments, Buffer& out);

private:
    Component& logger_;
    bool ran_;
    int exitCode_;
};

}  // namespace pnd
