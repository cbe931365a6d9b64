#include "jvm/JvmRegistryLookup.h"

#include <cstdlib>

#include "jvm/JvmInstaller.h"
#include "jvm/JvmProbe.h"
#include "platform/platform.h"
#include "util/FileHelpers.h"

namespace pnd {

namespace {

const char* const LogFile = "jinstall.log";
const char* const RuntimeKey = "SOFTWARE\\JavaSoft\\Java Runtime Environment";
const char* const DevelopmentKitKey = "SOFTWARE\\JavaSoft\\Java Development Kit";
const char* const PluginKey = "SOFTWARE\\JavaSoft\\Java Plugin";
// The walk's last family when no maximum is configured.
const char* const LastDefaultFamily = "1.5";
// The walk goes at most this many families past its first: a maximum such as
// twenty 9s would otherwise walk a million families, two log lines each.
const long MaxFamiliesWalked = 100;

// Registry texts are read into buffers of 260 bytes.
const size_t RegistryTextLength = 259;

// Reads a registry text as at most 259 characters: a longer value keeps its
// first 259, a missing one gives the empty text.
void readRegistryText(platform::RegistryKey* key, const char* name, PathText& out) {
    if (platform::queryRegistryText(key, name, out.buffer(), out.capacity())) {
        out.sync();
        out.cut(RegistryTextLength);
        return;
    }
    out.clear();
    // The query fails for a missing value and for one longer than the buffer;
    // only a larger buffer tells them apart.
    for (size_t capacity = 4096; capacity <= ((size_t)1 << 20); capacity *= 16) {
        char* large = (char*)malloc(capacity);
        if (!large) return;
        bool read = platform::queryRegistryText(key, name, large, capacity);
        if (read) {
            large[RegistryTextLength] = '\0';
            out.set(large);
        }
        free(large);
        if (read) return;
    }
}

// The digits at the start of a text as a number; the walk needs no more than
// small families, so larger numbers are held at a bound instead of overflowing.
long leadingNumber(const char* text) {
    long number = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        number = number * 10 + (*text - '0');
        if (number > 100000) number = 100000;
    }
    return number;
}

// A family as the walk counts it: major × 10 + minor.
long familyNumber(const char* family) {
    long major = leadingNumber(family);
    const char* dot = family;
    while (*dot && *dot != '.') ++dot;
    long minor = *dot ? leadingNumber(dot + 1) : 0;
    return major * 10 + minor;
}

}  // namespace

bool JvmRegistryLookup::lookupAll(const char* windowsDirectory, const char* requiredVersion,
                                  const char* minVersion, const char* maxVersion,
                                  const char* name, PathText& commandName, PathText& found) {
    PathText entryCommandName(commandName.c_str());
    bool result = false;
    if (!equalsIgnoreCase(name, "Java Plug-in")) {
        commandName.set(entryCommandName.c_str());
        result = lookupKey(RuntimeKey, windowsDirectory, requiredVersion, minVersion, maxVersion,
                           name, commandName, found);
        logFlag(LogFile, "JRE registry entry had correct jvm info", result);
        if (!result) {
            commandName.set(entryCommandName.c_str());
            result = lookupKey(DevelopmentKitKey, windowsDirectory, requiredVersion, minVersion,
                               maxVersion, name, commandName, found);
            logFlag(LogFile, "JDK registry entry had correct jvm info", result);
        }
    }
    if (!result) {
        commandName.set(entryCommandName.c_str());
        result = lookupKey(PluginKey, windowsDirectory, requiredVersion, minVersion, maxVersion,
                           name, commandName, found);
        logFlag(LogFile, "Java Plugin registry entry had correct jvm info", result);
    }
    if (!result) commandName.set(entryCommandName.c_str());
    return result;
}

bool JvmRegistryLookup::lookupKey(const char* baseKey, const char* windowsDirectory,
                                  const char* requiredVersion, const char* minVersion,
                                  const char* maxVersion, const char* name,
                                  PathText& commandName, PathText& found) {
    PathText family;
    PathText home;
    bool accepted = tryCurrentVersion(baseKey, requiredVersion, minVersion, maxVersion,
                                      commandName, found, family, home);
    if (!accepted) {
        PathText micro;
        splitVersion(requiredVersion[0] ? requiredVersion : minVersion, family, micro);
        accepted = tryVersionFamily(baseKey, requiredVersion, minVersion, maxVersion,
                                    commandName, found, family, home);
        if (!accepted && requiredVersion[0] == '\0') {
            long lower = familyNumber(family.c_str());
            long upper = familyNumber(maxVersion[0] ? maxVersion : LastDefaultFamily);
            bool capped = upper - lower > MaxFamiliesWalked;
            if (capped) upper = lower + MaxFamiliesWalked;
            for (long value = lower; value <= upper && !accepted; ++value) {
                family.format("%ld.%ld", value / 10, value % 10);
                logValue(LogFile, "looking for jvm version ", family.c_str());
                accepted = tryVersionFamily(baseKey, requiredVersion, minVersion, maxVersion,
                                            commandName, found, family, home);
            }
            if (capped && !accepted)
                logValue(LogFile, "stopped looking for jvm versions after", family.c_str());
        }
    }
    if (!accepted) {
        log(LogFile, "unable to find a compatible Jvm");
        return false;
    }
    JvmInstaller installer;
    return installer.configureJvm(family.c_str(), name, commandName, home.c_str(),
                                  windowsDirectory);
}

bool JvmRegistryLookup::tryCurrentVersion(const char* baseKey, const char* requiredVersion,
                                          const char* minVersion, const char* maxVersion,
                                          PathText& commandName, PathText& found,
                                          PathText& family, PathText& home) {
    family.clear();
    platform::RegistryKey* key = platform::openRegistryKey(platform::LocalMachine, baseKey);
    if (!key) {
        logValue(LogFile, "no such registry entry", baseKey);
        return false;
    }
    readRegistryText(key, "CurrentVersion", family);
    platform::closeRegistryKey(key);
    if (family.empty()) {
        logValue(LogFile, "no current version", baseKey);
        return false;
    }
    bool accepted = tryVersionFamily(baseKey, requiredVersion, minVersion, maxVersion,
                                     commandName, found, family, home);
    if (!accepted) family.clear();
    return accepted;
}

bool JvmRegistryLookup::tryVersionFamily(const char* baseKey, const char* requiredVersion,
                                         const char* minVersion, const char* maxVersion,
                                         PathText& commandName, PathText& found,
                                         PathText& family, PathText& home) {
    home.clear();
    LongText subkey;
    subkey.format("%s\\%s", baseKey, family.c_str());
    platform::RegistryKey* key = platform::openRegistryKey(platform::LocalMachine, subkey.c_str());
    if (!key) {
        logValue(LogFile, "no such registry entry", subkey.c_str());
        return false;
    }

    PathText micro;
    readRegistryText(key, "MicroVersion", micro);
    bool versionFits = true;
    if (!micro.empty()) {
        versionFits = family.appendFormat(".%s", micro.c_str());
    } else if (equalsIgnoreCase(baseKey, PluginKey)) {
        PathText configuredFamily;
        splitVersion(requiredVersion[0] ? requiredVersion : minVersion, configuredFamily, micro);
        versionFits = family.appendFormat(".%s", micro.c_str());
        logValue(LogFile, "no known minor version for", baseKey);
    }

    PathText directory;
    readRegistryText(key, "JavaHome", directory);
    if (directory.empty()) readRegistryText(key, "Home", directory);
    if (!directory.empty())
        home.set(directory.c_str());
    else
        logValue(LogFile, "no home directory for jvm", "");
    platform::closeRegistryKey(key);

    // A family and micro part that do not fit together name no version the
    // rule could judge; the candidate fails rather than being judged cut.
    if (!versionFits) {
        logValue(LogFile, "version text too long in", subkey.c_str());
        return false;
    }
    JvmProbe probe;
    return probe.checkJvm(requiredVersion, minVersion, maxVersion, family.c_str(), home.c_str(),
                          commandName, found);
}

}  // namespace pnd
