#include "launch/InstallerLaunch.h"

#include <cstdlib>
#include <cstring>

#include "base/Text.h"
#include "core/StatusDisplay.h"
#include "platform/platform.h"

namespace pnd {

namespace {

const char* const SwingArchive = "swingall.jar";

bool hasBlank(const char* text) { return strchr(text, ' ') != nullptr; }

// Programs split their command line by the C runtime's rule, under which
// backslashes before a quote escape it unless they are doubled: the ones
// that end the text are doubled, so that the closing quote stays one. Other
// backslashes are taken as they stand.
bool appendQuoted(Buffer& out, const char* text) {
    size_t length = strlen(text);
    size_t trailing = 0;
    while (trailing < length && text[length - 1 - trailing] == '\\') ++trailing;
    return out.append('"') && out.append(text) &&
           out.append(text + length - trailing, trailing) && out.append('"');
}

// The part of a program path after its last backslash, or all of it.
const char* fileNameOf(const char* path) {
    const char* backslash = strrchr(path, '\\');
    return backslash ? backslash + 1 : path;
}

}  // namespace

// ------------------------------------------------------------ InstallerLaunch

bool InstallerLaunch::buildClassPath(const char* loaderClasspath, const char* swingFile,
                                     bool oldCommand, Buffer& classPath) {
    classPath.clear();
    bool ok = true;
    bool stoppedAtLimit = false;
    const char* rest = loaderClasspath;
    while (const char* separator = strchr(rest, ';')) {
        if (classPath.size() > 1000) {
            stoppedAtLimit = true;
            break;
        }
        Buffer entry;
        ok = entry.append(rest, (size_t)(separator - rest)) &&
             appendClassPathEntry(classPath, entry.c_str(), swingFile, oldCommand) && ok;
        rest = separator + 1;
    }
    if (*rest == '\0') return ok;
    // Past the limit the remainder goes in as one piece, as the loader wrote it.
    if (stoppedAtLimit)
        return (classPath.empty() || classPath.append(';')) && classPath.append(rest) && ok;
    return appendClassPathEntry(classPath, rest, swingFile, oldCommand) && ok;
}

bool InstallerLaunch::appendClassPathEntry(Buffer& classPath, const char* entry,
                                           const char* swingFile, bool oldCommand) {
    // The separator goes in only together with an entry, so a dropped swing
    // entry leaves no separator of its own behind.
    bool separator = !classPath.empty();
    if (!strstr(entry, SwingArchive)) {
        if (separator && !classPath.append(';')) return false;
        return hasBlank(entry) ? appendQuoted(classPath, entry) : classPath.append(entry);
    }
    // Only the JRE 1.1 programs need the swing archive on the class path;
    // later JVMs carry Swing themselves.
    if (oldCommand && platform::fileExists(swingFile)) {
        if (separator && !classPath.append(';')) return false;
        if (!(hasBlank(swingFile) ? appendQuoted(classPath, swingFile)
                                  : classPath.append(swingFile)))
            return false;
        logger_.trace("added swing to classpath");
        return true;
    }
    if (oldCommand) logger_.traceValue("swing file does not exist", swingFile);
    return true;
}

bool InstallerLaunch::installerArguments(ArgumentVector& arguments, const char* jvmProgram,
                                         const char* extraParameters,
                                         const char* classpathSwitch, const char* classPath,
                                         const char* javaCommand, const char* destination,
                                         bool quiet) {
    arguments.add(fileNameOf(jvmProgram));
    if (extraParameters[0] != '\0') arguments.addWords(extraParameters);
    arguments.add(classpathSwitch);
    arguments.add(classPath);
    arguments.addWords(javaCommand);
    if (quiet && destination[0] != '\0') {
        arguments.add("-q");
        // The program's command line carries no quotes of its own, so a
        // destination with a blank is wrapped in quotes to reach the
        // installer as one word (one that holds quotes already is wrapped
        // once more, as before).
        if (hasBlank(destination)) {
            Buffer quoted;
            if (appendQuoted(quoted, destination))
                arguments.add(quoted.c_str());
            else
                return false;
        } else {
            arguments.add(destination);
        }
    }
    return arguments.complete();
}

bool InstallerLaunch::buildInstallerArguments(const char* jvmProgram,
                                              const char* extraParameters,
                                              const char* classpathSwitch,
                                              const char* classPath, const char* javaCommand,
                                              const char* destination, bool quiet) {
    ArgumentVector arguments;
    if (!installerArguments(arguments, jvmProgram, extraParameters, classpathSwitch, classPath,
                            javaCommand, destination, quiet))
        return false;
    return startInstaller(jvmProgram, arguments.elements());
}

bool InstallerLaunch::joinArguments(const char* const* arguments, Buffer& out) {
    out.clear();
    bool ok = true;
    for (size_t i = 0; arguments[i]; ++i) {
        if (i > 0) ok = out.append(' ') && ok;
        const char* element = arguments[i];
        if (hasBlank(element) && !strchr(element, '"'))
            ok = appendQuoted(out, element) && ok;
        else
            ok = out.append(element) && ok;
    }
    return ok;
}

bool InstallerLaunch::startInstaller(const char* program, const char* const* arguments) {
    Buffer joined;
    Buffer command;
    joinArguments(arguments, joined);
    appendQuoted(command, program);
    command.append(' ');
    command.append(joined.c_str());
    logger_.traceValue("java installer launch command:", command.c_str());

    // The installer must see only the class path of its command line.
    platform::putEnvironment("CLASSPATH=");
    releaseShowSemaphore();
    platform::passedStep("display-ended");

    // Watched: the installer's first window ends the status dialog's grace
    // period.
    int errorNumber = 0;
    int code = 0;
    if (platform::spawnProgram(platform::SpawnWaitWatched, program, arguments, &errorNumber,
                               &code) == -1) {
        LongText reason;
        reason.format("Error running JVM: %s", startFailureReason(errorNumber));
        logger_.logErrorFlag(reason.c_str(), false);
        logger_.logErrorValue("Unable to start ", command.c_str());
        return false;
    }
    logger_.traceFlag("java installer finished", true);
    ran_ = true;
    exitCode_ = code;
    LongText ended;
    ended.format("%d", code);
    logger_.traceValue("java installer exit code:", ended.c_str());
    return true;
}

void InstallerLaunch::swingArchiveFor(const char* jvmHome, LongText& swingFile) {
    // The set's own swing archive wins over the one of the JVM. The JVM's
    // home holds 260 characters, so its swing path always fits here.
    if (platform::fileExists(SwingArchive))
        swingFile.set(SwingArchive);
    else
        swingFile.format("%s\\lib\\%s", jvmHome, SwingArchive);
}

bool InstallerLaunch::takesSwingArchive(const char* jvmProgram) {
    return strstr(fileNameOf(jvmProgram), "java") == nullptr;
}

bool InstallerLaunch::launch(const InstallerCommand& command) {
    LongText swingFile;
    swingArchiveFor(command.jvmHome, swingFile);
    logger_.traceValue("Swing filename", swingFile.c_str());

    bool oldCommand = takesSwingArchive(command.jvmProgram);
    logger_.traceFlag("using old JVM command ", oldCommand);

    Buffer classPath;
    bool ok =
        buildClassPath(command.loaderClasspath, swingFile.c_str(), oldCommand, classPath) &&
        buildInstallerArguments(command.jvmProgram, command.extraParameters,
                                command.classpathSwitch, classPath.c_str(), command.javaCommand,
                                command.destination ? command.destination : "", command.quiet);
    if (!ok) {
        logger_.logError("Unable to start installer");
        logger_.showError("Unable to start installer.");
    }
    return ok;
}

}  // namespace pnd
