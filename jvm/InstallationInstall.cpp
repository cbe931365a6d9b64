// The run sequence's JVM installation: installs the set's JVM and records
// where it went.
#include <cstring>
#include <new>

#include "jvm/JvmInstaller.h"
#include "language/Language.h"
#include "run/Installation.h"
#include "util/FileHelpers.h"

namespace pnd {

namespace {

// Windows-1252 bytes, as changes.txt is read on the user's system.
const char* installedInPhrase(const char* language) {
    // A literal is split after a hex escape so that no letter following it can be read as a
    // further digit of the escape.
    static const struct {
        const char* language;
        const char* phrase;
    } phrases[] = {
        {"english", "installed in"},
        {"french", "install\xE9" " dans"},
        {"german", "Installiert in"},
        {"spanish", "instalado en"},
        {"polish", "zainstalowano w"},
        {"italian", "installato in"},
        {"portuguese", "instalado em"},
        {"japanese", "installed in"},
        {"dutch", "ge\xEF" "nstalleerd in"},
    };
    // The match is exact and case-sensitive; a language without a row gets the English phrase.
    for (const auto& row : phrases)
        if (strcmp(row.language, language) == 0) return row.phrase;
    return "installed in";
}

}  // namespace

bool Installation::installJvm(const char* requiredVersion, const char* minVersion,
                              const char* maxVersion, const char* version, const char* name,
                              PathText& commandName, const char* selfExtractor,
                              const char* homeDir, PathText& found) {
    JvmInstaller* installer = new (std::nothrow) JvmInstaller;
    if (!installer) return false;
    // With ok false both branches below are skipped, so this method leaves jvmHome and
    // native.properties as they were.
    bool ok = installer->install(requiredVersion, minVersion, maxVersion, version, name,
                                 commandName, selfExtractor, homeDir, found,
                                 windowsDirectory.c_str());
    if (ok && installer->isInstalled()) {
        // The home comes first because the note and native.properties both use it:
        // C:\java\jre\bin\java.exe gives C:\java\jre.
        deriveJvmHome(found.c_str(), jvmHome);
        LongText detected;
        // detectLanguage writes through the raw buffer, so sync() has to follow before the text is
        // used.
        detectLanguage(detected.buffer());
        detected.sync();
        LongText note;
        // Name JRE, version 1.3.1 and English give "JRE 1.3.1 installed in C:\java\jre".
        note.format("%s %s %s %s", name, version, installedInPhrase(detected.c_str()),
                    jvmHome.c_str());
        noteChange(note.c_str());
        // The note is the label: the line ends with the blank before the
        // empty value.
        logValue("jinstall.log", note.c_str(), "");
        writeNativeProperties(true, jvmHome.c_str());
    } else if (ok) {
        // A JVM that was usable without being installed still needs its home recorded, but gets no
        // change note.
        deriveJvmHome(found.c_str(), jvmHome);
        writeNativeProperties(false, jvmHome.c_str());
    }
    delete installer;
    return ok;
}

}  // namespace pnd
