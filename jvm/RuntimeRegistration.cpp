// Configuration and registration of a chosen JVM: finding its program under
// the home directory and writing the JavaSoft keys; for a Java Plug-in the
// Plug-in's own registration follows (PluginRegistration.cpp).
#include "jvm/RuntimeRegistration.h"

#include <cstring>

#include "jvm/JvmHome.h"
#include "jvm/JvmProbe.h"
#include "jvm/PluginRegistration.h"
#include "jvm/RegistryText.h"
#include "util/FileHelpers.h"

namespace pnd {

namespace {

const char* const RuntimeKey = "SOFTWARE\\JavaSoft\\Java Runtime Environment";
const char* const DevelopmentKitKey = "SOFTWARE\\JavaSoft\\Java Development Kit";

// Case-insensitive byte comparison, as the registration compares versions.
int compareIgnoreCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        unsigned char x = (unsigned char)lowerAscii(*a);
        unsigned char y = (unsigned char)lowerAscii(*b);
        if (x != y) return x < y ? -1 : 1;
        if (x == '\0') return 0;
    }
}

// Lower case, cut where the last "\bin" element begins: the home as the
// registry records it. C:\binaries\jre stays as it is.
void registeredHomeOf(const char* home, PathText& registered) {
    registered.set(home);
    lowerAsciiInPlace(registered.buffer());
    const char* bin = lastBinElement(registered.c_str());
    if (bin && *bin == '\\') registered.cut((size_t)(bin - registered.c_str()));
}

}  // namespace

bool RuntimeRegistration::findProgram(const char* home, const PathText& commandName,
                                      PathText& programName) {
    PathText alternative(jreStandIn(markerFileExists("jinstall.sem")));
    bool jreCommand = commandName.startsWith("jre");

    // Where the program may lie, in order; the alternative only stands in for jre.
    struct Place {
        bool inBin;
        bool useAlternative;
    };
    const Place places[] = {{false, false}, {false, true}, {true, false}, {true, true}};
    for (const Place& place : places) {
        if (place.useAlternative && !jreCommand) continue;
        const char* candidateName =
            place.useAlternative ? alternative.c_str() : commandName.c_str();
        PathText candidate;
        bool fit = place.inBin
                       ? candidate.format("%s\\bin\\%s", home, candidateName)
                       : candidate.format("%s\\%s", home, candidateName);
        if (fit && platform::fileExists(candidate.c_str())) return programName.set(candidateName);
    }
    programName.clear();
    return false;
}

bool RuntimeRegistration::configureJvm(const char* versionText, const char* name,
                                       PathText& commandName, const char* home,
                                       const char* windowsDirectoryArgument) {
    if (windowsDirectory.empty()) windowsDirectory.set(windowsDirectoryArgument);

    bool result = false;
    PathText program;
    if (findProgram(home, commandName, program)) {
        result =
            registerRuntime(versionText, name, program.c_str(), home, windowsDirectoryArgument);
        if (result) commandName.set(program.c_str());
    }
    if (!result) {
        logErrorValue("Unable to install JVM in", home);
        showError("Unable to install JVM.");
    }
    return result;
}

bool RuntimeRegistration::copyIfPresent(const char* source, const char* destination) {
    if (platform::fileExists(source) && copyFile(source, destination)) return true;
    // The same two lines for a source that is missing and for a copy that
    // failed, so that a destination that cannot be written leaves a trace too.
    traceValue("unable to copy file from", source);
    traceValue("                      to", destination);
    return false;
}

bool RuntimeRegistration::registerRuntime(const char* versionText, const char* kind,
                                          const char* programName, const char* home,
                                          const char* windowsDirectoryArgument) {
    PathText family;
    PathText micro;
    splitVersion(versionText, family, micro);
    PathText registeredHome;
    registeredHomeOf(home, registeredHome);
    PathText lowerProgram(programName);
    lowerAsciiInPlace(lowerProgram.buffer());

    bool result = true;
    if (equalsIgnoreCase(kind, "JDK")) {
        result = registerVersionKey(DevelopmentKitKey, "JavaHome", family.c_str(), micro.c_str(),
                                    registeredHome.c_str(), programName);
        if (lowerProgram.find("jre") >= 0 || lowerProgram.find("java") >= 0)
            result =
                registerJre(family.c_str(), micro.c_str(), registeredHome.c_str(), programName);
    } else if (equalsIgnoreCase(kind, "Java Plug-in")) {
        PluginRegistration plugin(*this);
        result = plugin.registerPlugin(family.c_str(), "", registeredHome.c_str(), programName,
                                       windowsDirectoryArgument);
        if (result) result = registerJre(family.c_str(), "", registeredHome.c_str(), programName);
    } else if (equalsIgnoreCase(kind, "JRE")) {
        result = registerJre(family.c_str(), micro.c_str(), registeredHome.c_str(), programName);
    }
    if (!result) {
        logErrorValue("Unable to configure", kind);
        showError("Unable to configure JVM");
    }
    return result;
}

// The runtimes of 1.2 and 1.3 keep their jvm.dll in bin\classic, later ones
// in bin\client or bin\server (the 64-bit ones only there). A program that
// loads the registered library must find it, so only one that exists is
// named.
void RuntimeRegistration::registerRuntimeLibrary(platform::RegistryKey* key,
                                                 const char* registeredHome) {
    static const char* const Kinds[] = {"classic", "client", "server"};
    for (const char* kind : Kinds) {
        LongText runtimeLibrary;
        runtimeLibrary.format("%s\\bin\\%s\\jvm.dll", registeredHome, kind);
        if (!platform::fileExists(runtimeLibrary.c_str())) continue;
        traceValue("runtime library:", runtimeLibrary.c_str());
        setStringValue(key, "RuntimeLib", runtimeLibrary.c_str());
        return;
    }
    traceValue("no jvm.dll in bin\\classic, bin\\client or bin\\server, RuntimeLib not written:",
               registeredHome);
}

bool RuntimeRegistration::registerVersionKey(const char* baseKey, const char* homeValueName,
                                             const char* family, const char* micro,
                                             const char* registeredHome, const char* programName) {
    // Only the family subkey decides: a current version written above a
    // family that cannot be registered is no registration.
    bool result = false;
    platform::RegistryKey* opened = nullptr;
    if (openKey(platform::LocalMachine, baseKey, &opened)) {
        platform::Key key(opened);
        // A newer runtime registered before keeps its place as the current one.
        PathText current;
        readRegistryText(key, "CurrentVersion", current, LongValueIsEmpty);
        if (compareIgnoreCase(family, current.c_str()) > 0)
            setStringValue(key, "CurrentVersion", family);
    }

    LongText subkey;
    subkey.format("%s\\%s", baseKey, family);
    if (openKey(platform::LocalMachine, subkey.c_str(), &opened)) {
        platform::Key key(opened);
        result = true;
        setStringValue(key, homeValueName, registeredHome);
        setStringValue(key, "MicroVersion", micro);
        if (startsWith(programName, "java") && compareIgnoreCase(family, "1.2") >= 0)
            registerRuntimeLibrary(key, registeredHome);
    }
    return result;
}

bool RuntimeRegistration::registerJre(const char* family, const char* micro,
                                      const char* registeredHome, const char* programName) {
    bool result =
        registerVersionKey(RuntimeKey, "JavaHome", family, micro, registeredHome, programName);
    if (!result || !startsWith(family, "1.1")) return result;

    // A 1.1 runtime is started by its launchers from the Windows directory;
    // the copies are a convenience, their failures only leave log lines.
    copyToWindowsDirectory(registeredHome, programName);
    const char* extension = strstr(programName, ".exe");
    if (extension) {
        PathText stem(programName);
        stem.cut((size_t)(extension - programName));
        copyToWindowsDirectory(registeredHome, stem.equals("jre") ? "jrew.exe" : "jre.exe");
    }

    // The system's own C runtime serves every program of the machine; the
    // runtime's copy only stands in where the system has none.
    LongText source;
    LongText destination;
    if (source.format("%s\\bin\\msvcrt.dll", registeredHome) &&
        platform::fileExists(source.c_str()) &&
        destination.format("%s\\system\\msvcrt.dll", windowsDirectory.c_str()) &&
        !platform::fileExists(destination.c_str()))
        copyIfPresent(source.c_str(), destination.c_str());
    return result;
}

void RuntimeRegistration::copyToWindowsDirectory(const char* registeredHome,
                                                 const char* program) {
    LongText source;
    LongText destination;
    if (source.format("%s\\bin\\%s", registeredHome, program) &&
        destination.format("%s\\%s", windowsDirectory.c_str(), program))
        copyIfPresent(source.c_str(), destination.c_str());
}

bool RuntimeRegistration::openKey(platform::RegistryRoot root, const char* subkey,
                                  platform::RegistryKey** key) {
    // The platform opens an existing key, or creates it, with the strongest
    // access right the system grants for writing.
    *key = platform::createRegistryKey(root, subkey);
    if (!*key) {
        traceValue("Unable to create registry key", subkey);
        return false;
    }
    return true;
}

bool RuntimeRegistration::setStringValue(platform::RegistryKey* key, const char* name,
                                         const char* text) {
    if (platform::setRegistryText(key, name, text)) return true;
    LongText label;
    label.format("Unable to add registry value %s", name);
    traceValue(label.c_str(), text);
    return false;
}

}  // namespace pnd
