/*
 * Enters a Java Plug-in in the registry and copies two of its DLLs out of the runtime's bin
 * directory. registerPlugin leads: version key first, then the Netscape copy, then
 * registerPluginComponents, which copies the panel and writes the COM class, the distribution
 * unit, the ProgIDs and the user's settings. A step that returns false ends the chain, and what
 * was written before it stays. The registry tables go through writeTableKey, and every copy, key
 * and value goes through runtime_, which logs the failures. The download address comes from a
 * build setting and decides only what the distribution unit says.
 */
#include "jvm/PluginRegistration.h"

#include "jvm/RegistryText.h"
#include "util/FileHelpers.h"

#ifndef PND_PLUGIN_DOWNLOAD_SERVER
// A build that defines this must give a quoted string literal, since pluginDownloadServer returns
// it as a C string.
#define PND_PLUGIN_DOWNLOAD_SERVER ""
#endif

namespace pnd {

namespace {

const char* const PluginKey = "SOFTWARE\\JavaSoft\\Java Plugin";
// Also the prefix of the per-version key: a CurrentVersion of "4.5" leads installNetscapePlugin to
// this path followed by "\4.5\Main".
const char* const NavigatorKey = "SOFTWARE\\Netscape\\Netscape Navigator";

// The same class id is spelled out again in BeansBridgeClassKey and DistributionUnitKey, so a
// change here must be made in all three.
const char* const BeansBridgeClassId = "{8AD9C840-044E-11D1-B3E9-00805F499D93}";
const char* const BeansBridgeClassKey = "CLSID\\{8AD9C840-044E-11D1-B3E9-00805F499D93}";
const char* const BeansBridgeName = "JavaBeansBridge Object";
const char* const BeansBridgeProgId = "JavaSoft.JavaBeansBridge";
const char* const BeansBridgeProgIdVersion = "JavaSoft.JavaBeansBridge.1";
const char* const DistributionUnitKey =
    "SOFTWARE\\Microsoft\\Code Store Database\\Distribution Units\\"
    "{8AD9C840-044E-11D1-B3E9-00805F499D93}";
const char* const PluginUserKey = "Software\\JavaSoft\\Java Plugin";
const char* const PluginCabinetPath = "/products/plugin/1.1/jinstall-11-win32.cab";

// Both pointers are borrowed. Where they point into a LongText, as for the control path and the
// CODEBASE, that text must stay unchanged until the row has been written.
struct Value {
    const char* name;  // "" is the key's default value
    const char* data;
};

}  // namespace

const char* pluginDownloadServer() { return PND_PLUGIN_DOWNLOAD_SERVER; }

bool pluginCodebaseUrl(const char* server, LongText& url) {
    url.clear();
    if (server[0] == '\0') return false;
    bool fit = startsWithIgnoreCase(server, "http://") || startsWithIgnoreCase(server, "https://")
                   ? url.set(server)
                   : url.format("http://%s", server);
    while (fit && url.last() == '/') url.cut(url.size() - 1);
    if (fit) fit = url.append(PluginCabinetPath);
    if (!fit) url.clear();
    return fit;
}

// registerRuntime registers the JRE only after this has returned true, so a failed step here also
// leaves the runtime itself unregistered. It passes an empty `micro`, which ends up as an empty
// MicroVersion value.
bool PluginRegistration::registerPlugin(const char* family, const char* micro,
                                        const char* registeredHome, const char* programName,
                                        const char* windowsDirectoryArgument) {
    LongText binDirectory;
    binDirectory.format("%s\\bin", registeredHome);
    // True as soon as the family's subkey could be opened; failures to write the values inside it
    // are logged but do not stop the Plug-in's registration.
    bool result =
        runtime_.registerVersionKey(PluginKey, "Home", family, micro, registeredHome, programName);
    if (result) result = installNetscapePlugin(binDirectory.c_str());
    if (result)
        result = registerPluginComponents(family, binDirectory.c_str(), windowsDirectoryArgument);
    return result;
}

// A machine without Netscape is no failure: a missing key, version or plug-ins directory returns
// true, so the ActiveX side is still registered. Only a copy that was attempted and did not
// succeed returns false.
bool PluginRegistration::installNetscapePlugin(const char* binDirectory) {
    bool result = true;
    PathText version;
    {
        platform::Key navigator(platform::openRegistryKey(platform::LocalMachine, NavigatorKey));
        // A version too long for the text reads as empty and is treated like a missing one.
        if (navigator) readRegistryText(navigator, "CurrentVersion", version, LongValueIsEmpty);
    }
    if (version.empty()) return result;

    LongText mainKey;
    mainKey.format("%s\\%s\\Main", NavigatorKey, version.c_str());
    platform::Key key(platform::openRegistryKey(platform::LocalMachine, mainKey.c_str()));
    if (!key) return result;
    PathText pluginsDirectory;
    readRegistryText(key, "Plugins Directory", pluginsDirectory, LongValueIsEmpty);
    if (!pluginsDirectory.empty()) {
        LongText source;
        LongText destination;
        source.format("%s\\NPJava32.dll", binDirectory);
        destination.format("%s\\NPJava32.dll", pluginsDirectory.c_str());
        result = runtime_.copyIfPresent(source.c_str(), destination.c_str());
    }
    return result;
}

// The panel's copy comes first and is required: copyIfPresent also returns false when the source
// is missing, and then none of the registry tables below is written.
bool PluginRegistration::registerPluginComponents(const char* family, const char* binDirectory,
                                                  const char* windowsDirectoryArgument) {
    LongText source;
    LongText destination;
    source.format("%s\\ActPanel.dll", binDirectory);
    destination.format("%s\\System\\ActPanel.dll", windowsDirectoryArgument);
    bool result = runtime_.copyIfPresent(source.c_str(), destination.c_str());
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
void writeTableKey(RuntimeRegistration& installer, platform::RegistryRoot root, const char* path,
                   const Value* values, size_t count, bool& lastWrite) {
    platform::RegistryKey* opened = nullptr;
    if (!installer.openKey(root, path, &opened)) return;
    platform::Key key(opened);
    for (size_t i = 0; i < count; ++i) {
        // After a failure the remaining values of this key are skipped, but the caller goes on to
        // its next key, whose writes replace this result.
        lastWrite = installer.setStringValue(key, values[i].name, values[i].data);
        if (!lastWrite) break;
    }
}

void writeTableSubkey(RuntimeRegistration& installer, platform::RegistryRoot root, const char* key,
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
    if (platform::shortPathName(binDirectory, shortForm)) directory = shortForm.c_str();
    path.format("%s\\beans.ocx", directory);
}

}  // namespace

// The result is that of the last write attempted, not a sum of them all: if the TypeLib value
// fails and the later ones succeed, this returns true. It starts as false, so it stays false when
// no key can be opened.
bool PluginRegistration::registerBeansBridgeClass(const char* family, const char* binDirectory) {
    const platform::RegistryRoot root = platform::ClassesRoot;
    bool lastWrite = false;
    LongText control;

    const Value classValues[] = {{"", BeansBridgeName}};
    writeTableKey(runtime_, root, BeansBridgeClassKey, classValues, 1, lastWrite);
    // With no values, this only creates the key and leaves lastWrite as it was. Programmable below
    // is made the same way.
    writeTableSubkey(runtime_, root, BeansBridgeClassKey, "Control", nullptr, 0, lastWrite);
    beansControlPath(binDirectory, control);
    const Value serverValues[] = {{"", control.c_str()}, {"ThreadingModel", "Apartment"}};
    writeTableSubkey(runtime_, root, BeansBridgeClassKey, "InprocServer32", serverValues, 2,
                     lastWrite);
    static const Value miscValues[] = {{"", "0"}};
    writeTableSubkey(runtime_, root, BeansBridgeClassKey, "MiscStatus", miscValues, 1, lastWrite);
    static const Value miscAspectValues[] = {{"", "18833"}};
    writeTableSubkey(runtime_, root, BeansBridgeClassKey, "MiscStatus\\1", miscAspectValues, 1,
                     lastWrite);
    const Value progIdValues[] = {{"", BeansBridgeProgIdVersion}};
    writeTableSubkey(runtime_, root, BeansBridgeClassKey, "ProgID", progIdValues, 1, lastWrite);
    writeTableSubkey(runtime_, root, BeansBridgeClassKey, "Programmable", nullptr, 0, lastWrite);
    // Refills the buffer that serverValues points into, which is possible only because the
    // InprocServer32 values have already been written.
    beansControlPath(binDirectory, control);
    const Value bitmapValues[] = {{"", control.c_str()}};
    writeTableSubkey(runtime_, root, BeansBridgeClassKey, "ToolboxBitmap32", bitmapValues, 1,
                     lastWrite);
    static const Value typeLibValues[] = {{"", "{F9F89440-044F-11D1-B3E9-00805F499D93}"}};
    writeTableSubkey(runtime_, root, BeansBridgeClassKey, "TypeLib", typeLibValues, 1, lastWrite);
    // The one value of this class taken from the runtime being registered; the others are
    // constants or the control's path.
    const Value versionValues[] = {{"", family}};
    writeTableSubkey(runtime_, root, BeansBridgeClassKey, "Version", versionValues, 1, lastWrite);
    const Value independentValues[] = {{"", BeansBridgeProgId}};
    writeTableSubkey(runtime_, root, BeansBridgeClassKey, "VersionIndependentProgID",
                     independentValues, 1, lastWrite);
    return lastWrite;
}

// Follows the same last-write rule as the class registration. The final write is INF when there is
// a download server; without one, DownloadInformation gets no values and the result comes from the
// keys before it.
bool PluginRegistration::registerDistributionUnit() {
    const platform::RegistryRoot root = platform::LocalMachine;
    bool lastWrite = false;

    static const Value unitValues[] = {{"Installer", "MSICD"}};
    writeTableKey(runtime_, root, DistributionUnitKey, unitValues, 1, lastWrite);
    writeTableSubkey(runtime_, root, DistributionUnitKey, "Contains", nullptr, 0, lastWrite);
    static const Value installedValues[] = {{"", "1,1,0,0"},
                                     {"LastModified", "Tue, 09 Dec 1997 11:43:07 GMT"}};
    writeTableSubkey(runtime_, root, DistributionUnitKey, "InstalledVersion", installedValues, 2,
                     lastWrite);

    LongText codebase;
    if (pluginCodebaseUrl(pluginDownloadServer(), codebase)) {
        // CODEBASE comes before INF, so INF is not written when CODEBASE fails, and the function
        // then returns false.
        const Value downloadValues[] = {
            {"CODEBASE", codebase.c_str()},
            {"INF", "C:\\WINNT\\Downloaded Program Files\\jinstall.inf"}};
        writeTableSubkey(runtime_, root, DistributionUnitKey, "DownloadInformation", downloadValues,
                         2, lastWrite);
    } else {
        // Without a download server there is no address to give: a made-up
        // one would send browsers to a server that is not the Plug-in's.
        writeTableSubkey(runtime_, root, DistributionUnitKey, "DownloadInformation", nullptr, 0,
                         lastWrite);
        // Only a log line: a launcher built without a server can still register the Plug-in
        // successfully.
        runtime_.trace("no Java Plug-in download server set: CODEBASE and INF not written");
    }
    return lastWrite;
}

// Both ProgIDs lead to the same class id. The version-independent one also names the versioned one
// under CurVer, so a new version needs BeansBridgeProgIdVersion changed, which the class's ProgID
// key shares.
bool PluginRegistration::registerBeansBridgeProgIds() {
    const platform::RegistryRoot root = platform::ClassesRoot;
    bool lastWrite = false;
    const Value nameValues[] = {{"", BeansBridgeName}};
    const Value classIdValues[] = {{"", BeansBridgeClassId}};
    const Value currentValues[] = {{"", BeansBridgeProgIdVersion}};
    writeTableKey(runtime_, root, BeansBridgeProgId, nameValues, 1, lastWrite);
    writeTableSubkey(runtime_, root, BeansBridgeProgId, "CLSID", classIdValues, 1, lastWrite);
    writeTableSubkey(runtime_, root, BeansBridgeProgId, "CurVer", currentValues, 1, lastWrite);
    writeTableKey(runtime_, root, BeansBridgeProgIdVersion, nameValues, 1, lastWrite);
    writeTableSubkey(runtime_, root, BeansBridgeProgIdVersion, "CLSID", classIdValues, 1,
                     lastWrite);
    return lastWrite;
}

// Stricter than the tables above: a key that cannot be opened is a failure, and true means that
// all five settings were written. They are set without reading what the user had before, so
// registering again puts these defaults back.
bool PluginRegistration::writePluginUserSettings() {
    platform::RegistryKey* opened = nullptr;
    if (!runtime_.openKey(platform::CurrentUser, PluginUserKey, &opened)) return false;
    platform::Key key(opened);
    static const Value settings[] = {{"Java Runtime", "Default"},
                              {"Debug Mode", "0"},
                              {"Debug Port", "2502"},
                              {"JIT Enabled", "1"},
                              {"JIT path", "symcjit"}};
    bool lastWrite = false;
    for (const Value& setting : settings) {
        lastWrite = runtime_.setStringValue(key, setting.name, setting.data);
        if (!lastWrite) break;
    }
    return lastWrite;
}

}  // namespace pnd
