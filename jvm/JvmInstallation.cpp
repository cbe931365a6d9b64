// Installation of the set's JVM: the choice of its directory and the run of
// the self-extractor there. Configuration and registration live in
// RuntimeRegistration.cpp.
#include "jvm/JvmInstallation.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "util/LogNames.h"
#include "core/Phrases.h"
#include "jvm/JvmHome.h"
#include "jvm/JvmProbe.h"
#include "jvm/NativeProperties.h"
#include "language/Language.h"
#include "launch/CommandRunner.h"
#include "platform/platform.h"
#include "util/FileHelpers.h"
#include "util/RunStamp.h"

namespace pnd {

namespace {

const char* const ExtractionMarker = "__pndjvm.sem";

// Composes a path; a path that does not fit fails, it is never cut.
template <size_t N>
bool compose(Text<N>& out, const char* first, const char* second, const char* third = "") {
    if (out.format("%s%s%s", first, second, third)) return true;
    out.clear();
    return false;
}

bool isAbsolute(const char* path) {
    return path[0] == '\\' || path[0] == '/' || (path[0] && path[1] == ':');
}

// A change of the current directory that fails is logged and shown: the
// steps that follow would work in the wrong directory.
bool changeDirectoryOrReport(JvmInstallation& installer, const char* directory) {
    if (platform::changeDirectory(directory)) return true;
    installer.logErrorValue("Unable to change directory to",
                            directory);
    installer.showError("Unable to install JVM.");
    return false;
}

// The Program Files directory as the registry names it; without the key, the
// usual one when it exists, else the root. False when the key names none.
bool programFilesDirectory(PathText& programFiles) {
    platform::Key key(platform::openRegistryKey(platform::LocalMachine,
                                                "SOFTWARE\\Microsoft\\Windows\\CurrentVersion"));
    if (!key)
        key.reset(platform::openRegistryKey(platform::LocalMachine,
                                            "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion"));
    if (!key) {
        programFiles.set(platform::fileExists("C:\\Program Files") ? "C:\\Program Files" : "\\");
        return true;
    }
    if (!platform::queryRegistryText(key, "ProgramFilesDir", programFiles.buffer(),
                                     programFiles.capacity() - 1))
        programFiles.buffer()[0] = '\0';
    programFiles.sync();
    return !programFiles.empty();
}

}  // namespace

bool installSetJvm(const VersionRange& range, const char* version, const char* name,
                   const char* selfExtractor, const char* homeDir, const char* windowsDirectory,
                   JvmChoice& choice) {
    JvmInstallation* installer = new (std::nothrow) JvmInstallation;
    if (!installer) return false;
    bool ok = installer->install(range, version, name, choice.commandName, selfExtractor, homeDir,
                                 choice.program, windowsDirectory);
    if (ok) deriveJvmHome(*installer, choice.program.c_str(), choice.home);
    if (ok && installer->isInstalled()) {
        LongText detected;
        detectLanguage(detected.buffer());
        detected.sync();
        LongText note;
        note.format("%s %s %s %s", name, version, phrasesFor(detected.c_str())[InstalledIn],
                    choice.home.c_str());
        noteChange(note.c_str());
        // The note is the label: the line ends with the blank before the
        // empty value.
        installer->traceValue(note.c_str(), "");
    }
    if (ok) writeNativeProperties(installer->isInstalled(), choice.home.c_str());
    delete installer;
    return ok;
}

JvmInstallation::JvmInstallation() : installed(false), foundExisting(false) {}

namespace {

// __pndjvm.sem: the directory the self-extractor extracts into, then what
// ties it to the run that chose it: the stamp of the control file that run
// read, and the set's jvmVersion and jvmSelfExtractor. A line each.
struct ExtractionMark {
    PathText directory;
    StampText stamp;
    VersionText version;
    PathText extractor;
};

// One whole line without its end; false when it is missing or cut short by a
// kill.
bool readWholeLine(FILE* file, char* line, int size) {
    if (!fgets(line, size, file)) return false;
    char* end = strchr(line, '\n');
    if (!end) return false;
    *end = '\0';
    return true;
}

// One whole line into `out`; false as for readWholeLine, or when it is too
// long for `out`.
template <size_t N>
bool readMarkLine(FILE* file, Text<N>& out) {
    char line[1000];
    return readWholeLine(file, line, sizeof line) && out.set(line);
}

bool readMark(ExtractionMark& mark) {
    PathText marker;
    if (!workingFilePath(ExtractionMarker, marker) || !platform::fileExists(marker.c_str()))
        return false;
    platform::File file(platform::openTextFile(marker.c_str(), "r"));
    return file && readMarkLine(file, mark.directory) && readMarkLine(file, mark.stamp) &&
           readMarkLine(file, mark.version) && readMarkLine(file, mark.extractor);
}

void writeMark(const ExtractionMark& mark) {
    PathText marker;
    if (!workingFilePath(ExtractionMarker, marker)) return;
    platform::File file(platform::openTextFile(marker.c_str(), "w"));
    if (!file) return;
    const char* lines[] = {mark.directory.c_str(), mark.stamp.empty() ? "none" : mark.stamp.c_str(),
                           mark.version.c_str(), mark.extractor.c_str()};
    for (const char* line : lines) {
        fputs(line, file);
        fputc('\n', file);
    }
}

}  // namespace

void carryExtractionMark(const char* before) {
    ExtractionMark mark;
    if (!before[0] || !readMark(mark) || !mark.stamp.equals(before)) return;
    if (controlFileStamp(mark.stamp)) writeMark(mark);
}

void JvmInstallation::markExtraction(const char* installDirectory, const char* version,
                                     const char* selfExtractor) {
    ExtractionMark mark;
    mark.directory.set(installDirectory);
    controlFileStamp(mark.stamp);
    mark.version.set(version);
    mark.extractor.set(selfExtractor);
    writeMark(mark);
}

bool JvmInstallation::interruptedExtraction(const char* version, const char* selfExtractor,
                                            PathText& installDirectory) {
    ExtractionMark mark;
    if (!readMark(mark)) return false;
    // A mark of another set, or of another JVM of this one, names a
    // directory that holds what that extraction left, not this JVM.
    StampText control;
    if (!controlFileStamp(control) || !mark.stamp.equals(control.c_str()) ||
        !mark.version.equals(version) || !mark.extractor.equals(selfExtractor)) {
        traceValue("ignoring the mark of another JVM installation into",
                   mark.directory.c_str());
        return false;
    }
    // A directory that is gone leaves the choice to the usual rules.
    if (!isAbsolute(mark.directory.c_str()) || !platform::isDirectory(mark.directory.c_str()))
        return false;
    installDirectory.set(mark.directory.c_str());
    traceValue("extracting again into the directory of an interrupted installation:",
               mark.directory.c_str());
    return true;
}

void JvmInstallation::forgetExtraction() {
    PathText marker;
    if (workingFilePath(ExtractionMarker, marker)) platform::deleteFile(marker.c_str());
}

bool JvmInstallation::makeSubdirectory(PathText& directory, const char* name) {
    PathText path;
    bool fits;
    if (directory.empty())
        fits = path.set(name);
    else if (directory.last() == '\\')
        fits = compose(path, directory.c_str(), name);
    else
        fits = compose(path, directory.c_str(), "\\", name);
    if (!fits) return false;
    // An existing directory is as good as a new one, so a failure to create
    // is judged only by what exists afterwards.
    platform::makeDirectory(path.c_str());
    if (!platform::fileExists(path.c_str())) return false;
    directory.set(path.c_str());
    return true;
}

bool JvmInstallation::tryBaseDirectory(const VersionRange& range, const char* version,
                                       const char* name, PathText& commandName,
                                       PathText& installDirectory, PathText& found,
                                       bool& existing) {
    VersionText family, micro;
    splitVersion(version, family, micro);
    PathText kind(name);
    lowerAsciiInPlace(kind.buffer());
    long dot = kind.find(".");
    if (dot >= 0) kind.cut((size_t)dot);
    kind.sync();

    PathText directory(installDirectory.c_str());
    if (!makeSubdirectory(directory, "java")) return false;
    if (!makeSubdirectory(directory, kind.c_str())) return false;

    PathText candidate;
    if (!compose(candidate, directory.c_str(), "\\", family.c_str())) return false;
    if (!platform::fileExists(candidate.c_str())) {
        PathText made(directory.c_str());
        if (!makeSubdirectory(made, family.c_str())) return false;
        installDirectory.set(made.c_str());
        return true;
    }

    JvmProbe* probe = new (std::nothrow) JvmProbe;
    if (!probe) return false;
    bool result = false;
    if (probe->locateJvmCommand(range, candidate.c_str(), commandName, found)) {
        existing = true;
        installDirectory.set(candidate.c_str());
        result = true;
    } else {
        PathText second;
        PathText secondName;
        if (compose(secondName, name, family.c_str()) &&
            compose(second, directory.c_str(), "\\", secondName.c_str())) {
            lowerAsciiInPlace(second.buffer());
            lowerAsciiInPlace(secondName.buffer());
            if (!platform::fileExists(second.c_str())) {
                PathText made(directory.c_str());
                result = makeSubdirectory(made, secondName.c_str());
                if (result) installDirectory.set(made.c_str());
            } else {
                installDirectory.set(second.c_str());
                result = probe->locateJvmCommand(range, second.c_str(), commandName, found);
                existing = result;
            }
        }
    }
    delete probe;
    return result;
}

bool JvmInstallation::tryProgramFiles(const VersionRange& range, const char* version,
                                      const char* name, PathText& commandName,
                                      PathText& installDirectory, PathText& found, bool& existing) {
    VersionText family, micro;
    splitVersion(version, family, micro);

    PathText programFiles;
    bool usable = programFilesDirectory(programFiles);

    PathText drive;
    if (usable) {
        long colon = programFiles.find(":");
        if (colon >= 0) {
            drive.set(programFiles.c_str());
            drive.cut((size_t)colon + 1);
        }
    } else {
        trace("Unable to find Program Files directory in registry");
    }

    bool ok = false;
    if (usable) {
        PathText directory(programFiles.c_str());
        bool made;
        if (startsWith(name, "JRE") || startsWith(name, "JDK") ||
            startsWith(name, "Java Plug-in")) {
            PathText kindName;
            made = makeSubdirectory(directory, "JavaSoft") &&
                   compose(kindName, name, family.c_str()) &&
                   makeSubdirectory(directory, kindName.c_str());
        } else {
            made = makeSubdirectory(directory, "JVM");
        }
        if (!made) {
            trace("Unable to create JavaSoft's ");
            made = makeSubdirectory(directory, "Java");
        }
        if (made) {
            // A version directory that is already there may hold an older
            // installation: only a version without a micro part reuses it.
            PathText fullVersion, plainVersion;
            bool fits =
                fullVersion.format("%s\\%s.%s", directory.c_str(), family.c_str(), micro.c_str()) &&
                compose(plainVersion, directory.c_str(), "\\", version);
            if (fits) {
                PathText chosen(directory.c_str());
                if (!platform::fileExists(fullVersion.c_str()))
                    ok = makeSubdirectory(chosen, version);
                if (!ok && !platform::fileExists(plainVersion.c_str())) {
                    PathText prefixed;
                    ok = compose(prefixed, "Jvm", version) &&
                         makeSubdirectory(chosen, prefixed.c_str());
                }
                if (ok) installDirectory.set(chosen.c_str());
            }
        }
    }

    if (!ok) {
        installDirectory.set(drive.c_str());
        ok = tryBaseDirectory(range, version, name, commandName, installDirectory, found, existing);
    }
    if (!ok) {
        installDirectory.set(windowsDirectory.c_str());
        ok = tryBaseDirectory(range, version, name, commandName, installDirectory, found, existing);
    }
    return ok;
}

bool JvmInstallation::chooseInstallDirectory(const VersionRange& range, const char* version,
                                             const char* name, PathText& commandName,
                                             PathText& installDirectory, PathText& found,
                                             bool& existing) {
    existing = false;
    if (tryProgramFiles(range, version, name, commandName, installDirectory, found, existing))
        return true;

    // Each element of PATH must fit a path of its own.
    const char* path = pathVariable();
    if (forEachPathElement(path, [&](char* element) {
            return installDirectory.set(element) &&
                   tryBaseDirectory(range, version, name, commandName, installDirectory, found,
                                    existing);
        }))
        return true;

    PathText working;
    currentDirectory(working);
    installDirectory.set(working.c_str());
    if (tryBaseDirectory(range, version, name, commandName, installDirectory, found, existing))
        return true;

    installDirectory.clear();
    if (path)
        logErrorValue("unable to create directory to install jvm",
                      path);
    else
        logError("unable to create directory to install jvm (path==NULL)");
    showError("Unable to create a new directory to install JVM.");
    return false;
}

bool JvmInstallation::makeAbsolute(PathText& installDirectory) {
    if (isAbsolute(installDirectory.c_str())) return true;
    PathText working, full;
    currentDirectory(working);
    if (compose(full, working.c_str(), "\\", installDirectory.c_str()) &&
        isAbsolute(full.c_str())) {
        installDirectory.set(full.c_str());
        return true;
    }
    logErrorValue("Unable to install JVM in", installDirectory.c_str());
    showError("Unable to install JVM.");
    return false;
}

JvmInstallation::Extraction JvmInstallation::runSelfExtractor(const char* installDirectory,
                                                              const char* selfExtractor,
                                                              const char* version) {
    CommandRunner* runner = new (std::nothrow) CommandRunner;
    if (!runner) return ExtractionAbandoned;
    PathText working;
    currentDirectory(working);
    // The way back is the directory as the system reports it: the joined
    // form of a drive root, "C:", would mean drive C's current directory,
    // which is the installation directory by then.
    PathText startDirectory;
    if (!platform::currentDirectory(startDirectory)) {
        logError("Unable to read the current directory");
        showError("Unable to install JVM.");
        delete runner;
        return ExtractionAbandoned;
    }
    // The self-extractor unpacks into its current directory.
    if (!changeDirectoryOrReport(*this, installDirectory)) {
        delete runner;
        return ExtractionAbandoned;
    }
    markExtraction(installDirectory, version, selfExtractor);
    traceValue("installing jvm in", installDirectory);

    // The file the run found before it came here: the control file's
    // path as written, from the working directory unless it is absolute.
    bool ok;
    PathText named, extractor;
    bool fits = named.set(selfExtractor);
    for (char* p = named.buffer(); *p; ++p)
        if (*p == '/') *p = '\\';
    fits = fits && (isAbsolute(selfExtractor)
                        ? extractor.set(named.c_str())
                        : compose(extractor, working.c_str(), "\\", named.c_str()));
    if (fits) {
        ok = runner->run(extractor.c_str(), nullptr);
    } else {
        logErrorValue("Unable to execute command", selfExtractor);
        ok = false;
    }

    // The extractor's leftover lies in the current directory, which is
    // still the installation directory.
    platform::deleteFile(logs::JvmExtraction);
    if (!changeDirectoryOrReport(*this, startDirectory.c_str())) ok = false;
    delete runner;
    platform::passedStep("jvm-extracted");
    return ok ? Extracted : ExtractionFailed;
}

bool JvmInstallation::findInstalledHome(const char* installDirectory, const char* homeDir,
                                        const PathText& commandName, PathText& home) {
    home.set(installDirectory);
    if (homeDir[0]) {
        bool fits = homeDir[0] == '.' && homeDir[1] == '/'
                        ? compose(home, installDirectory, homeDir + 1)
                        : home.set(homeDir);
        if (!fits) {
            logErrorValue("Unable to install JVM in", homeDir);
            return false;
        }
    }
    for (char* p = home.buffer(); *p; ++p)
        if (*p == '/') *p = '\\';
    PathText program;
    if (findProgram(home.c_str(), commandName, program)) return true;
    logErrorValue("Unable to install JVM in", home.c_str());
    showError("Unable to install JVM.");
    return false;
}

bool JvmInstallation::install(const VersionRange& range, const char* version, const char* name,
                              PathText& commandName, const char* selfExtractor, const char* homeDir,
                              PathText& found, const char* windowsDirectoryArgument) {
    windowsDirectory.set(windowsDirectoryArgument);
    PathText installDirectory;
    foundExisting = false;
    bool ok = interruptedExtraction(version, selfExtractor, installDirectory) ||
              chooseInstallDirectory(range, version, name, commandName, installDirectory, found,
                                     foundExisting);
    traceFlag("found existing jvm directory", foundExisting);
    // An empty or relative base gives a directory relative to the working
    // directory; the registry must name the JVM's home in full, so one that
    // cannot be made full is not used.
    if (ok) ok = makeAbsolute(installDirectory);

    if (ok && !foundExisting) {
        Extraction extraction = runSelfExtractor(installDirectory.c_str(), selfExtractor, version);
        // Nothing was extracted, nor marked: an earlier run's mark stays.
        if (extraction == ExtractionAbandoned) return false;
        ok = extraction == Extracted;
    }

    PathText home;
    if (ok) ok = findInstalledHome(installDirectory.c_str(), homeDir, commandName, home);
    if (ok) {
        // Proven before it is registered: a runtime that fails the test class
        // must not become the machine's current one, nor leave its programs
        // in the Windows directory.
        JvmProbe* probe = new (std::nothrow) JvmProbe;
        ok = probe && probe->locateJvmCommand(range, home.c_str(), commandName, found);
        if (!ok) {
            found.clear();
            logErrorValue("Unable to install jvm", home.c_str());
            showError("Unable to install JVM.");
        }
        delete probe;
    }
    if (ok) {
        ok = configureJvm(version, name, commandName, home.c_str(), windowsDirectory.c_str());
        platform::passedStep("jvm-registered");
    }
    if (ok && !foundExisting) installed = true;
    forgetExtraction();
    return ok;
}

}  // namespace pnd
