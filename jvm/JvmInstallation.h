// Installs the set's JVM from its self-extractor: chooses the directory,
// runs the extractor there, proves what it installed and registers it.
#pragma once

#include "base/Text.h"
#include "jvm/JvmChoice.h"
#include "jvm/RuntimeRegistration.h"
#include "jvm/VersionRange.h"

namespace pnd {

// The installation step of the run: installs the JVM and, when this run
// installed it, notes it in changes.txt; writes native.properties for the
// JVM chosen. `choice.commandName` is the configured program name on entry.
bool installSetJvm(const VersionRange& range, const char* version, const char* name,
                   const char* selfExtractor, const char* homeDir, const char* windowsDirectory,
                   JvmChoice& choice);

// After the run has rewritten pnd.control: a mark that an extraction of this
// set left (its stamp is `before`, the control file's as this run found it)
// is stamped with the rewritten file, so that it still holds for a start
// after this run. Another mark is left as it is.
void carryExtractionMark(const char* before);

class JvmInstallation : public RuntimeRegistration {
public:
    JvmInstallation();

    // False when no JVM could be installed (or found in the directory chosen).
    bool isInstalled() const { return installed; }
    bool install(const VersionRange& range, const char* version, const char* name,
                 PathText& commandName, const char* selfExtractor, const char* homeDir,
                 PathText& found, const char* windowsDirectoryArgument);
    bool chooseInstallDirectory(const VersionRange& range, const char* version, const char* name,
                                PathText& commandName, PathText& installDirectory, PathText& found,
                                bool& existing);
    bool tryProgramFiles(const VersionRange& range, const char* version, const char* name,
                         PathText& commandName, PathText& installDirectory, PathText& found,
                         bool& existing);
    bool tryBaseDirectory(const VersionRange& range, const char* version, const char* name,
                          PathText& commandName, PathText& installDirectory, PathText& found,
                          bool& existing);
    bool makeSubdirectory(PathText& directory, const char* name);
    // A relative installation directory made full from the current one;
    // false, with the log line and the box, when it cannot be.
    bool makeAbsolute(PathText& installDirectory);

    // Runs the self-extractor in the installation directory and comes back.
    // Abandoned: the directory could not be read or entered, and the
    // extraction was not marked.
    enum Extraction { Extracted, ExtractionFailed, ExtractionAbandoned };
    Extraction runSelfExtractor(const char* installDirectory, const char* selfExtractor,
                                const char* version);
    // The JVM's home below the installation directory (the control file's
    // jvmHomeDir, "./" for below it), when the program lies there.
    bool findInstalledHome(const char* installDirectory, const char* homeDir,
                           const PathText& commandName, PathText& home);

    // While the self-extractor runs, __pndjvm.sem of the working directory
    // names the directory it extracts into. A run killed before the JVM was
    // registered leaves it, and the next start extracts into that directory
    // again instead of choosing another one beside what the dead run left;
    // only a start of the same set (the control file the mark names) for the
    // same version and self-extractor, though.
    void markExtraction(const char* installDirectory, const char* version,
                        const char* selfExtractor);
    bool interruptedExtraction(const char* version, const char* selfExtractor,
                               PathText& installDirectory);
    void forgetExtraction();

    bool installed;
    bool foundExisting;
};

}  // namespace pnd
