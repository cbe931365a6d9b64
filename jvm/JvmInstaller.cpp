// Configuration and registration of a chosen JVM: finding its program under
// the home directory and writing the JavaSoft keys, and in Java Plug-in mode
// the browser pieces, the COM class and the user's Plug-in settings. The
// installation from the self-extractor lives in JvmInstall.cpp.
#include "jvm/JvmInstaller.h"

#include <cstring>

#include "jvm/PluginDownload.h"
#include "util/FileHelpers.h"

#ifndef PND_PLUGIN_DOWNLOAD_SERVER
// A build that defines the macro itself keeps its own value; this one applies only where none was
// given. pluginDownloadServer() hands it to registerDistributionUnit().
#define PND_PLUGIN_DOWNLOAD_SERVER ""
#endif

namespace pnd {

namespace {

// Failed copies and registry writes are noted in LogFile alone. ErrorFile is named as well only
// where configureJvm() or registerRuntime() gives up as a whole.
const char* const LogFile = "jinstall.log";
const char* const ErrorFile = "errors.log";

// This key and the two below are base keys under LocalMachine. registerVersionKey() keeps
// CurrentVersion in the base key and the details of each runtime in a subkey named by its family.
const char* const RuntimeKey = "SOFTWARE\\JavaSoft\\Java Runtime Environment";
const char* const DevelopmentKitKey = "SOFTWARE\\JavaSoft\\Java Development Kit";
const char* const PluginKey = "SOFTWARE\\JavaSoft\\Java Plugin";
const char* const NavigatorKey = "SOFTWARE\\Netscape\\Netscape Navigator";

// The same class identifier is spelled out again in BeansBridgeClassKey and DistributionUnitKey.
// The three must change together, or the ProgIDs would lead to a class that is registered
// elsewhere.
const char* const BeansBridgeClassId = "{8AD9C840-044E-11D1-B3E9-00805F499D93}";
const char* const BeansBridgeClassKey = "CLSID\\{8AD9C840-044E-11D1-B3E9-00805F499D93}";
const char* const BeansBridgeName = "JavaBeansBridge Object";
const char* const BeansBridgeProgId = "JavaSoft.JavaBeansBridge";
const char* const BeansBridgeProgIdVersion = "JavaSoft.JavaBeansBridge.1";
const char* const DistributionUnitKey =
    "SOFTWARE\\Microsoft\\Code Store Database\\Distribution Units\\"
    "{8AD9C840-044E-11D1-B3E9-00805F499D93}";
// Opened under CurrentUser, unlike PluginKey, so these settings belong to the account that runs
// the installation.
const char* const PluginUserKey = "Software\\JavaSoft\\Java Plugin";
// Begins with a slash because pluginCodebaseUrl() strips the trailing ones from the server before
// it appends this path.
const char* const PluginCabinetPath = "/products/plugin/1.1/jinstall-11-win32.cab";

// One registry value to write. Both pointers are borrowed, so a text built at run time, such as a
// control path, must stay unchanged until the table holding it has been written.
struct Value {
    const char* name;  // "" is the key's default value
    const char* data;
};

bool markerExists(const char* name) {
    PathText path;
    // When no working directory path can be built for the marker, its bare name is tried instead,
    // so the question still gets an answer.
    if (!workingFilePath(name, path)) return platform::fileExists(name);
    return platform::fileExists(path.c_str());
}

// Case-insensitive byte comparison, as the registration compares versions.
int compareIgnoreCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        // The bytes are compared unsigned, so characters above 127 sort after the ASCII ones
        // whatever the signedness of char.
        unsigned char x = (unsigned char)lowerAscii(*a);
        unsigned char y = (unsigned char)lowerAscii(*b);
        if (x != y) return x < y ? -1 : 1;
        // Reached only when both texts end together. If one ends earlier, its terminator is the
        // smaller byte and it sorts first: "" is below "1.1", which is what lets a first runtime
        // become the current one.
        if (x == '\0') return 0;
    }
}

// Reads a text value, the empty text when it is missing or does not fit.
void readRegistryText(platform::RegistryKey* key, const char* name, PathText& out) {
    // The query writes straight into the buffer, so sync() has to follow before the text is used
    // as an object. Callers can't tell a missing value from an empty one and treat both as absent.
    if (platform::queryRegistryText(key, name, out.buffer(), out.capacity()))
        out.sync();
    else
        out.clear();
}

// Lower case, cut where the last "\bin" element begins: the home as the
// registry records it.
void registeredHomeOf(const char* home, PathText& registered) {
    registered.set(home);
    lowerAsciiInPlace(registered.buffer());
    // The scan runs backwards so that the last "\bin" wins. For C:\JRE\bin the lowered text has 10
    // characters, i starts at 6, finds "\bin" there and the cut leaves c:\jre. The index is signed
    // because a text shorter than four characters gives a negative start, which must skip the loop
    // instead of wrapping round.
    for (long i = (long)registered.size() - 4; i >= 0; --i) {
        if (registered[i] != '\\' || registered[i + 1] != 'b' || registered[i + 2] != 'i' ||
            registered[i + 3] != 'n')
            continue;
        // Only a whole "bin" element ends the home: C:\binaries\jre stays as it is.
        char after = registered[i + 4];
        // At the highest i this character is the terminator of the text, so a home that ends in
        // "\bin" is cut as well as one that goes on below it, such as c:\jre\bin\classic.
        if (after == '\0' || after == '\\') {
            registered.cut((size_t)i);
            return;
        }
    }
}

}  // namespace

const char* pluginDownloadServer() { return PND_PLUGIN_DOWNLOAD_SERVER; }

bool pluginCodebaseUrl(const char* server, LongText& url) {
    url.clear();
    if (server[0] == '\0') return false;
    bool fit = startsWithIgnoreCase(server, "http://") || startsWithIgnoreCase(server, "https://")
                   ? url.set(server)
                   : url.format("http://%s", server);
    while (fit && url.last() == '/') url.cut(url.size() - 1);
    // An address that no longer fits with the path added is dropped whole, since a shortened one
    // would name another file.
    if (fit) fit = url.append(PluginCabinetPath);
    if (!fit) url.clear();
    return fit;
}

JvmInstaller::JvmInstaller() : installed(false), foundExisting(false) {}

// Looks for the program in the home directory first and then in its bin directory. The result is
// the bare file name, not the path, because registration and the copies to the Windows directory
// build their own paths from it. On failure programName is cleared, so callers should pass a text
// other than commandName if they still need that.
bool JvmInstaller::findProgram(const char* home, const PathText& commandName,
                               PathText& programName) {
    PathText alternative;
    alternative.format(markerExists("jinstall.sem") ? "%sw.exe" : "%s.exe", "java");
    // A prefix test, so jrew.exe counts as a jre command as well as jre.exe.
    bool jreCommand = commandName.startsWith("jre");

    // Where the program may lie, in order; the alternative only stands in for jre.
    struct Place {
        bool inBin;
        bool useAlternative;
    };
    const Place places[] = {{false, false}, {false, true}, {true, false}, {true, true}};
    for (const Place& place : places) {
        if (place.useAlternative && !jreCommand) continue;
        const char* candidateName = place.useAlternative ? alternative.c_str() : commandName.c_str();
        PathText candidate;
        bool fit = place.inBin
                       ? candidate.format("%s%s%s%s%s", home, "\\", "bin", "\\", candidateName)
                       : candidate.format("%s%s%s", home, "\\", candidateName);
        // A path too long for the buffer counts as a missing file and the search goes on with the
        // next place.
        if (fit && platform::fileExists(candidate.c_str())) return programName.set(candidateName);
    }
    programName.clear();
    return false;
}

bool JvmInstaller::configureJvm(const char* versionText, const char* name,
                                PathText& commandName, const char* home,
                                const char* windowsDirectoryArgument) {
    // Must happen before registerRuntime(), because registerJre() takes the target of its copies
    // from this member. A directory set earlier is kept, even when the argument differs.
    if (windowsDirectory.empty()) windowsDirectory.set(windowsDirectoryArgument);

    bool result = false;
    PathText program;
    if (findProgram(home, commandName, program)) {
        result = registerRuntime(versionText, name, program.c_str(), home,
                                 windowsDirectoryArgument);
        if (result) commandName.set(program.c_str());
    }
    // Reached both when the home holds no program and when registration failed. In the second case
    // registerRuntime() has already reported its own error.
    if (!result) {
        logErrorValue(ErrorFile, LogFile, "Unable to install JVM in", home);
        showError("Unable to install JVM.");
    }
    return result;
}

// True only when the file was there and was copied. The callers weigh a false differently:
// registerJre() ignores it, while for the Plug-in pieces it ends the registration.
bool JvmInstaller::copyIfPresent(const char* source, const char* destination) {
    if (platform::fileExists(source) && copyFile(source, destination)) return true;
    // The same two lines for a source that is missing and for a copy that
    // failed, so that a destination that cannot be written leaves a trace too.
    logValue(LogFile, "unable to copy file from", source);
    logValue(LogFile, "                      to", destination);
    return false;
}

bool JvmInstaller::registerRuntime(const char* versionText, const char* kind,
                                   const char* programName, const char* home,
                                   const char* windowsDirectoryArgument) {
    PathText family;
    PathText micro;
    splitVersion(versionText, family, micro);
    PathText registeredHome;
    // All keys below record this lowered home without its bin directory. Windows ignores case in
    // file names, so paths built from it still reach the files.
    registeredHomeOf(home, registeredHome);
    PathText lowerProgram(programName);
    lowerAsciiInPlace(lowerProgram.buffer());

    // Starts as true, so a kind that matches none of the branches writes nothing and reports no
    // error.
    bool result = true;
    if (equalsIgnoreCase(kind, "JDK")) {
        result = registerVersionKey(DevelopmentKitKey, "JavaHome", family.c_str(), micro.c_str(),
                                    registeredHome.c_str(), programName);
        // A JDK whose program is a java or jre launcher is entered as a runtime too. The search
        // uses the lowered copy so that JAVA.EXE also matches, while the keys get the name as it
        // was found.
        if (lowerProgram.find("jre") >= 0 || lowerProgram.find("java") >= 0)
            result = registerJre(family.c_str(), micro.c_str(), registeredHome.c_str(),
                                 programName);
    } else if (equalsIgnoreCase(kind, "Java Plug-in")) {
        // The Plug-in passes an empty micro version to both registrations, so MicroVersion is
        // written as an empty text. The runtime keys follow only when the Plug-in itself could be
        // registered.
        result = registerPlugin(family.c_str(), "", registeredHome.c_str(), programName,
                                windowsDirectoryArgument);
        if (result) result = registerJre(family.c_str(), "", registeredHome.c_str(), programName);
    } else if (equalsIgnoreCase(kind, "JRE")) {
        result = registerJre(family.c_str(), micro.c_str(), registeredHome.c_str(), programName);
    }
    if (!result) {
        logErrorValue(ErrorFile, LogFile, "Unable to configure", kind);
        showError("Unable to configure JVM");
    }
    return result;
}

bool JvmInstaller::registerVersionKey(const char* baseKey, const char* homeValueName,
                                      const char* family, const char* micro,
                                      const char* registeredHome, const char* programName) {
    // Only the family subkey decides: a current version written above a
    // family that cannot be registered is no registration.
    bool result = false;
    platform::RegistryKey* key = nullptr;
    if (openKey(platform::LocalMachine, baseKey, &key)) {
        // A newer runtime registered before keeps its place as the current one.
        PathText current;
        readRegistryText(key, "CurrentVersion", current);
        // A missing CurrentVersion reads as empty and sorts below any family, so the first runtime
        // becomes the current one. With 1.2 recorded, registering 1.1 compares as -1 and leaves it
        // alone, and an equal family isn't written again.
        if (compareIgnoreCase(family, current.c_str()) > 0)
            setStringValue(key, "CurrentVersion", family);
        platform::closeRegistryKey(key);
    }

    LongText subkey;
    subkey.format("%s\\%s", baseKey, family);
    if (openKey(platform::LocalMachine, subkey.c_str(), &key)) {
        // Opening the family subkey is enough for success. A value that can't be written below
        // leaves a log line from setStringValue() but doesn't change the result.
        result = true;
        setStringValue(key, homeValueName, registeredHome);
        setStringValue(key, "MicroVersion", micro);
        // RuntimeLib is written only for a java launcher of family 1.2 or later. With home c:\jre
        // it becomes c:\jre\bin\classic\jvm.dll; jre.exe or a 1.1 family gets no such value.
        if (startsWith(programName, "java") && compareIgnoreCase(family, "1.2") >= 0) {
            LongText runtimeLibrary;
            runtimeLibrary.format("%s%s%s%s%s%s%s", registeredHome, "\\", "bin", "\\", "classic",
                                  "\\", "jvm.dll");
            setStringValue(key, "RuntimeLib", runtimeLibrary.c_str());
        }
        platform::closeRegistryKey(key);
    }
    return result;
}

bool JvmInstaller::registerJre(const char* family, const char* micro,
                               const char* registeredHome, const char* programName) {
    bool result = registerVersionKey(RuntimeKey, "JavaHome", family, micro, registeredHome,
                                     programName);
    // From here on the result is settled as true; what follows only copies files for a 1.1
    // runtime.
    if (!result || !startsWith(family, "1.1")) return result;

    // A 1.1 runtime is started by its launchers from the Windows directory;
    // the copies are a convenience, their failures only leave log lines.
    LongText source;
    LongText destination;
    // The copy is tried only when both paths fit their buffers, so a shortened path can never name
    // the wrong file. The Windows directory is the member that configureJvm() filled.
    if (source.format("%s%s%s%s%s", registeredHome, "\\", "bin", "\\", programName) &&
        destination.format("%s\\%s", windowsDirectory.c_str(), programName))
        copyIfPresent(source.c_str(), destination.c_str());

    // The pointer lies inside programName, so its distance from the start is the length of the
    // stem: 3 for jre.exe. A name without a lower-case ".exe" gets no companion copy.
    const char* extension = strstr(programName, ".exe");
    if (extension) {
        PathText stem(programName);
        stem.cut((size_t)(extension - programName));
        // Brings the other launcher along with the one configured: jre.exe is joined by jrew.exe,
        // and any other program, jrew.exe included, by jre.exe.
        const char* other = stem.equals("jre") ? "jrew.exe" : "jre.exe";
        if (source.format("%s%s%s%s%s", registeredHome, "\\", "bin", "\\", other) &&
            destination.format("%s\\%s", windowsDirectory.c_str(), other))
            copyIfPresent(source.c_str(), destination.c_str());
    }

    // The system's own C runtime serves every program of the machine; the
    // runtime's copy only stands in where the system has none.
    if (source.format("%s%s%s%s%s", registeredHome, "\\", "bin", "\\", "msvcrt.dll") &&
        platform::fileExists(source.c_str()) &&
        destination.format("%s%s", windowsDirectory.c_str(), "\\system\\msvcrt.dll") &&
        !platform::fileExists(destination.c_str()))
        copyIfPresent(source.c_str(), destination.c_str());
    return result;
}

bool JvmInstaller::registerPlugin(const char* family, const char* micro,
                                  const char* registeredHome, const char* programName,
                                  const char* windowsDirectoryArgument) {
    LongText binDirectory;
    binDirectory.format("%s%s%s", registeredHome, "\\", "bin");
    // The Plug-in records its directory as Home where the runtime and the JDK use JavaHome. Each
    // later step runs only if the one before succeeded, and keys already written stay in place
    // when a later step fails.
    bool result = registerVersionKey(PluginKey, "Home", family, micro, registeredHome,
                                     programName);
    if (result) result = installNetscapePlugin(binDirectory.c_str());
    if (result)
        result = registerPluginComponents(family, binDirectory.c_str(), windowsDirectoryArgument);
    return result;
}

bool JvmInstaller::installNetscapePlugin(const char* binDirectory) {
    // A machine without Navigator, its version, its Main key or a plug-in directory has nothing to
    // install here, and that counts as success. Only a failed copy into a directory that Navigator
    // names turns this to false and stops the Plug-in registration.
    bool result = true;
    PathText version;
    // Opened through the platform directly and not through openKey(), which would create
    // Navigator's key on a machine that lacks it.
    platform::RegistryKey* key = platform::openRegistryKey(platform::LocalMachine, NavigatorKey);
    if (key) {
        readRegistryText(key, "CurrentVersion", version);
        platform::closeRegistryKey(key);
    }
    if (version.empty()) return result;

    LongText mainKey;
    mainKey.format("%s\\%s\\%s", NavigatorKey, version.c_str(), "Main");
    key = platform::openRegistryKey(platform::LocalMachine, mainKey.c_str());
    if (!key) return result;
    PathText pluginsDirectory;
    readRegistryText(key, "Plugins Directory", pluginsDirectory);
    if (!pluginsDirectory.empty()) {
        LongText source;
        LongText destination;
        source.format("%s\\%s", binDirectory, "NPJava32.dll");
        destination.format("%s\\%s", pluginsDirectory.c_str(), "NPJava32.dll");
        result = copyIfPresent(source.c_str(), destination.c_str());
    }
    platform::closeRegistryKey(key);
    return result;
}

bool JvmInstaller::registerPluginComponents(const char* family, const char* binDirectory,
                                            const char* windowsDirectoryArgument) {
    LongText source;
    LongText destination;
    source.format("%s\\%s", binDirectory, "ActPanel.dll");
    // The target comes from the argument of this call, not from the windowsDirectory member that
    // registerJre() uses and that may hold an earlier value.
    destination.format("%s%s", windowsDirectoryArgument, "\\System\\ActPanel.dll");
    bool result = copyIfPresent(source.c_str(), destination.c_str());
    // The registry steps start only once the panel library is in the system directory. Each one
    // runs only after a true from the one before, so the user's settings come last.
    if (result) result = registerBeansBridgeClass(family, binDirectory);
    if (result) result = registerDistributionUnit();
    if (result) result = registerBeansBridgeProgIds();
    if (result) result = writePluginUserSettings();
    return result;
}

namespace {

// Opens one key of a table and writes its values in order; a value is written
// only when the one before it was. `lastWrite` takes the result of every write
// attempted. A key that cannot be opened skips its values.
void writeTableKey(JvmInstaller& installer, platform::RegistryRoot root, const char* path,
                   const Value* values, size_t count, bool& lastWrite) {
    platform::RegistryKey* key = nullptr;
    if (!installer.openKey(root, path, &key)) return;
    // With a count of 0 the loop never touches values, which is why callers may pass nullptr to
    // create a key that holds nothing.
    for (size_t i = 0; i < count; ++i) {
        lastWrite = installer.setStringValue(key, values[i].name, values[i].data);
        if (!lastWrite) break;
    }
    platform::closeRegistryKey(key);
}

void writeTableSubkey(JvmInstaller& installer, platform::RegistryRoot root, const char* key,
                      const char* subkey, const Value* values, size_t count, bool& lastWrite) {
    LongText path;
    path.format("%s\\%s", key, subkey);
    writeTableKey(installer, root, path.c_str(), values, count, lastWrite);
}

// The bean control's file by the short form of the bin directory, asked from
// the system at each use; the long form when the system gives none.
void beansControlPath(const char* binDirectory, LongText& path) {
    PathText shortForm;
    const char* directory = binDirectory;
    // directory may point into shortForm, so the path has to be formatted before this function
    // returns.
    if (platform::shortPathName(binDirectory, shortForm.buffer(), shortForm.capacity())) {
        shortForm.sync();
        directory = shortForm.c_str();
    }
    path.format("%s\\%s", directory, "beans.ocx");
}

}  // namespace

bool JvmInstaller::registerBeansBridgeClass(const char* family, const char* binDirectory) {
    const platform::RegistryRoot root = platform::ClassesRoot;
    // Starts as false so that a run in which no key could be opened, and so no value was tried,
    // isn't reported as a success. The tables without values leave it as it is.
    bool lastWrite = false;
    LongText control;

    const Value classValues[] = {{"", BeansBridgeName}};
    writeTableKey(*this, root, BeansBridgeClassKey, classValues, 1, lastWrite);
    // The key's presence is the whole message: COM takes an empty Control key as the sign that the
    // class is a control. Programmable below is a bare key of the same sort.
    writeTableSubkey(*this, root, BeansBridgeClassKey, "Control", nullptr, 0, lastWrite);
    beansControlPath(binDirectory, control);
    // The default value names the library COM loads for the class. ThreadingModel has its objects
    // created in a single-threaded apartment.
    const Value serverValues[] = {{"", control.c_str()}, {"ThreadingModel", "Apartment"}};
    writeTableSubkey(*this, root, BeansBridgeClassKey, "InprocServer32", serverValues, 2,
                     lastWrite);
    const Value miscValues[] = {{"", "0"}};
    writeTableSubkey(*this, root, BeansBridgeClassKey, "MiscStatus", miscValues, 1, lastWrite);
    // The numbered subkey gives the status for one drawing aspect; the default value of MiscStatus
    // itself serves the aspects without a subkey.
    const Value miscAspectValues[] = {{"", "18833"}};
    writeTableSubkey(*this, root, BeansBridgeClassKey, "MiscStatus\\1", miscAspectValues, 1,
                     lastWrite);
    const Value progIdValues[] = {{"", BeansBridgeProgIdVersion}};
    writeTableSubkey(*this, root, BeansBridgeClassKey, "ProgID", progIdValues, 1, lastWrite);
    writeTableSubkey(*this, root, BeansBridgeClassKey, "Programmable", nullptr, 0, lastWrite);
    // Fills the same buffer again. serverValues points into it too, so its table must already be
    // written by this point.
    beansControlPath(binDirectory, control);
    const Value bitmapValues[] = {{"", control.c_str()}};
    writeTableSubkey(*this, root, BeansBridgeClassKey, "ToolboxBitmap32", bitmapValues, 1,
                     lastWrite);
    const Value typeLibValues[] = {{"", "{F9F89440-044F-11D1-B3E9-00805F499D93}"}};
    writeTableSubkey(*this, root, BeansBridgeClassKey, "TypeLib", typeLibValues, 1, lastWrite);
    const Value versionValues[] = {{"", family}};
    writeTableSubkey(*this, root, BeansBridgeClassKey, "Version", versionValues, 1, lastWrite);
    const Value independentValues[] = {{"", BeansBridgeProgId}};
    writeTableSubkey(*this, root, BeansBridgeClassKey, "VersionIndependentProgID",
                     independentValues, 1, lastWrite);
    return lastWrite;
}

bool JvmInstaller::registerDistributionUnit() {
    const platform::RegistryRoot root = platform::LocalMachine;
    bool lastWrite = false;

    const Value unitValues[] = {{"Installer", "MSICD"}};
    writeTableKey(*this, root, DistributionUnitKey, unitValues, 1, lastWrite);
    writeTableSubkey(*this, root, DistributionUnitKey, "Contains", nullptr, 0, lastWrite);
    // These are fixed texts; they don't follow the family being registered.
    const Value installedValues[] = {{"", "1,1,0,0"},
                                     {"LastModified", "Tue, 09 Dec 1997 11:43:07 GMT"}};
    writeTableSubkey(*this, root, DistributionUnitKey, "InstalledVersion", installedValues, 2,
                     lastWrite);

    // Declared outside the branch that fills it, since downloadValues keeps a pointer to its text
    // while the key is written.
    LongText codebase;
    // A URL that doesn't fit ends in the else branch just as a missing server does. That branch
    // writes no value, so lastWrite keeps the outcome of the values tried before it.
    if (pluginCodebaseUrl(pluginDownloadServer(), codebase)) {
        const Value downloadValues[] = {
            {"CODEBASE", codebase.c_str()},
            {"INF", "C:\\WINNT\\Downloaded Program Files\\jinstall.inf"}};
        writeTableSubkey(*this, root, DistributionUnitKey, "DownloadInformation", downloadValues,
                         2, lastWrite);
    } else {
        // Without a download server there is no address to give: a made-up
        // one would send browsers to a server that is not the Plug-in's.
        writeTableSubkey(*this, root, DistributionUnitKey, "DownloadInformation", nullptr, 0,
                         lastWrite);
        log(LogFile, "no Java Plug-in download server set: CODEBASE and INF not written");
    }
    return lastWrite;
}

bool JvmInstaller::registerBeansBridgeProgIds() {
    const platform::RegistryRoot root = platform::ClassesRoot;
    bool lastWrite = false;
    // The first and second tables serve both the plain and the versioned ProgID, so both names
    // lead to the same class. CurVer, written for the plain one only, points from it to the
    // versioned name.
    const Value nameValues[] = {{"", BeansBridgeName}};
    const Value classIdValues[] = {{"", BeansBridgeClassId}};
    const Value currentValues[] = {{"", BeansBridgeProgIdVersion}};
    writeTableKey(*this, root, BeansBridgeProgId, nameValues, 1, lastWrite);
    writeTableSubkey(*this, root, BeansBridgeProgId, "CLSID", classIdValues, 1, lastWrite);
    writeTableSubkey(*this, root, BeansBridgeProgId, "CurVer", currentValues, 1, lastWrite);
    writeTableKey(*this, root, BeansBridgeProgIdVersion, nameValues, 1, lastWrite);
    writeTableSubkey(*this, root, BeansBridgeProgIdVersion, "CLSID", classIdValues, 1,
                     lastWrite);
    return lastWrite;
}

bool JvmInstaller::writePluginUserSettings() {
    platform::RegistryKey* key = nullptr;
    // A key that can't be opened is a failure here, unlike in writeTableKey(), which passes over
    // it.
    if (!openKey(platform::CurrentUser, PluginUserKey, &key)) return false;
    // Numbers and switches are stored as text, like every value that goes through
    // setStringValue(). They are written without a look at what the user had set before.
    const Value settings[] = {{"Java Runtime", "Default"},
                              {"Debug Mode", "0"},
                              {"Debug Port", "2502"},
                              {"JIT Enabled", "1"},
                              {"JIT path", "symcjit"}};
    bool lastWrite = false;
    for (const Value& setting : settings) {
        lastWrite = setStringValue(key, setting.name, setting.data);
        // Stopping at the first failure means that a true result stands for all five settings.
        if (!lastWrite) break;
    }
    platform::closeRegistryKey(key);
    return lastWrite;
}

// On true the caller owns the open key and must close it with closeRegistryKey(). On false *key is
// null, the failure is already in the log and there is nothing to close.
bool JvmInstaller::openKey(platform::RegistryRoot root, const char* subkey,
                           platform::RegistryKey** key) {
    // The platform opens an existing key, or creates it, with the strongest
    // access right the system grants for writing.
    *key = platform::createRegistryKey(root, subkey);
    if (!*key) {
        logValue(LogFile, "Unable to create registry key", subkey);
        return false;
    }
    return true;
}

bool JvmInstaller::setStringValue(platform::RegistryKey* key, const char* name,
                                  const char* text) {
    // A failure is logged with the value's name and text and returned; whether it matters is left
    // to the caller, and registerVersionKey() goes on regardless.
    if (platform::setRegistryText(key, name, text)) return true;
    LongText label;
    label.format("Unable to add registry value %s", name);
    logValue(LogFile, label.c_str(), text);
    return false;
}

}  // namespace pnd
