/*
 * Looks for an installed JVM under three registry keys of the local machine and, for names other
 * than "Java Plug-in", hands over to CurrentRuntimeSearch when none of them yields one. For each
 * key, lookupKey tries the current version first, then the lowest configured family, then a
 * numeric walk over families. Each attempt ends in tryVersionFamily, which builds a version text
 * and a home directory from the registry and lets JvmProbe judge them. `family`, `home`,
 * `commandName` and `found` are passed by reference through all these steps, so a failed attempt
 * can leave changed text behind that the callers must reset or overwrite.
 */
#include "jvm/JvmRegistryLookup.h"

#include "jvm/CurrentRuntimeSearch.h"
#include "jvm/JvmProbe.h"
#include "jvm/RegistryText.h"
#include "jvm/RuntimeRegistration.h"
#include "platform/platform.h"
#include "util/FileHelpers.h"

namespace pnd {

namespace {

// Under each of these keys the lookup reads a CurrentVersion value and one subkey per family, such
// as 1.4, which holds MicroVersion and JavaHome or Home.
const char* const RuntimeKey = "SOFTWARE\\JavaSoft\\Java Runtime Environment";
const char* const DevelopmentKitKey = "SOFTWARE\\JavaSoft\\Java Development Kit";
const char* const PluginKey = "SOFTWARE\\JavaSoft\\Java Plugin";
// The walk's last family when no maximum is configured.
const char* const LastDefaultFamily = "1.5";
// The walk goes at most this many families past its first: a maximum such as
// twenty 9s would otherwise walk a million families, two log lines each.
const long MaxFamiliesWalked = 100;

// The digits at the start of a text as a number; the walk needs no more than
// small families, so larger numbers are held at a bound instead of overflowing.
long leadingNumber(const char* text) {
    long number = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        number = number * 10 + (*text - '0');
        // Capping after each digit keeps the next product at 1000009 or less and the result of
        // familyNumber at 1100000 or less, so neither overflows a 32-bit long.
        if (number > 100000) number = 100000;
    }
    return number;
}

// A family as the walk counts it: major × 10 + minor.
long familyNumber(const char* family) {
    long major = leadingNumber(family);
    const char* dot = family;
    while (*dot && *dot != '.') ++dot;
    // Reading stops at the second dot, so a micro part has no effect: "1.4.2" gives 14, and so
    // does "1.4". A text without a dot counts as minor 0, so "2" gives 20.
    long minor = *dot ? leadingNumber(dot + 1) : 0;
    return major * 10 + minor;
}

}  // namespace

bool JvmRegistryLookup::search(const char* windowsDirectory, const VersionRange& range,
                               const char* name, PathText& commandName, PathText& found) {
    PathText entryCommandName(commandName.c_str());
    bool result = lookupAll(windowsDirectory, range, name, commandName, found);
    // Today's runtimes register where the lookup of old ones does not look.
    // The Java Plug-in is an old runtime's alone.
    if (!result && !equalsIgnoreCase(name, "Java Plug-in")) {
        commandName.set(entryCommandName.c_str());
        CurrentRuntimeSearch current;
        result = current.search(range, commandName, found);
    }
    if (!result) commandName.set(entryCommandName.c_str());
    return result;
}

bool JvmRegistryLookup::lookupAll(const char* windowsDirectory, const VersionRange& range,
                                  const char* name, PathText& commandName, PathText& found) {
    PathText entryCommandName(commandName.c_str());
    bool result = false;
    if (!equalsIgnoreCase(name, "Java Plug-in")) {
        commandName.set(entryCommandName.c_str());
        result = lookupKey(RuntimeKey, windowsDirectory, range, name, commandName, found);
        traceFlag("JRE registry entry had correct jvm info", result);
        if (!result) {
            commandName.set(entryCommandName.c_str());
            result =
                lookupKey(DevelopmentKitKey, windowsDirectory, range, name, commandName, found);
            traceFlag("JDK registry entry had correct jvm info", result);
        }
    }
    if (!result) {
        commandName.set(entryCommandName.c_str());
        result = lookupKey(PluginKey, windowsDirectory, range, name, commandName, found);
        traceFlag("Java Plugin registry entry had correct jvm info", result);
    }
    if (!result) commandName.set(entryCommandName.c_str());
    return result;
}

bool JvmRegistryLookup::lookupKey(const char* baseKey, const char* windowsDirectory,
                                  const VersionRange& range, const char* name,
                                  PathText& commandName, PathText& found) {
    PathText family;
    PathText home;
    bool accepted = tryCurrentVersion(baseKey, range, commandName, found, family, home);
    if (!accepted) {
        PathText micro;
        splitVersion(range.lowest(), family, micro);
        accepted = tryVersionFamily(baseKey, range, commandName, found, family, home);
        // A required version allows no other family, so the walk runs only without one. With a
        // lowest version of 1.3 and no maximum it tries 13, 14 and 15, that is 1.3, 1.4 and 1.5. A
        // maximum below the lowest family leaves the loop without a single pass.
        if (!accepted && range.required.empty()) {
            long lower = familyNumber(family.c_str());
            long upper = familyNumber(range.max.empty() ? LastDefaultFamily : range.max.c_str());
            bool capped = upper - lower > MaxFamiliesWalked;
            if (capped) upper = lower + MaxFamiliesWalked;
            for (long value = lower; value <= upper && !accepted; ++value) {
                // Rebuilds the text on every pass, since tryVersionFamily may have appended a
                // micro part to it.
                family.format("%ld.%ld", value / 10, value % 10);
                traceValue("looking for jvm version ", family.c_str());
                accepted = tryVersionFamily(baseKey, range, commandName, found, family, home);
            }
            if (capped && !accepted)
                traceValue("stopped looking for jvm versions after", family.c_str());
        }
    }
    if (!accepted) {
        trace("unable to find a compatible Jvm");
        return false;
    }
    // By now `family` holds the full version text of the accepted JVM, including any micro part,
    // and `home` its directory. A failure here makes the whole key count as failed.
    RuntimeRegistration registration;
    return registration.configureJvm(family.c_str(), name, commandName, home.c_str(),
                                     windowsDirectory);
}

bool JvmRegistryLookup::tryCurrentVersion(const char* baseKey, const VersionRange& range,
                                          PathText& commandName, PathText& found, PathText& family,
                                          PathText& home) {
    family.clear();
    platform::Key key(platform::openRegistryKey(platform::LocalMachine, baseKey));
    if (!key) {
        traceValue("no such registry entry", baseKey);
        return false;
    }
    readRegistryText(key, "CurrentVersion", family, LongValueKeepsItsStart);
    key.reset(nullptr);
    if (family.empty()) {
        traceValue("no current version", baseKey);
        return false;
    }
    bool accepted = tryVersionFamily(baseKey, range, commandName, found, family, home);
    if (!accepted) family.clear();
    return accepted;
}

bool JvmRegistryLookup::tryVersionFamily(const char* baseKey, const VersionRange& range,
                                         PathText& commandName, PathText& found, PathText& family,
                                         PathText& home) {
    // Cleared first so that a candidate without a directory of its own can't inherit the one of an
    // earlier attempt.
    home.clear();
    LongText subkey;
    subkey.format("%s\\%s", baseKey, family.c_str());
    platform::Key key(platform::openRegistryKey(platform::LocalMachine, subkey.c_str()));
    if (!key) {
        traceValue("no such registry entry", subkey.c_str());
        return false;
    }

    PathText micro;
    readRegistryText(key, "MicroVersion", micro, LongValueKeepsItsStart);
    bool versionFits = true;
    if (!micro.empty()) {
        // Family 1.4 with MicroVersion 2 becomes "1.4.2", which is the text the range is checked
        // against.
        versionFits = family.appendFormat(".%s", micro.c_str());
    } else if (equalsIgnoreCase(baseKey, PluginKey)) {
        // A plug-in entry without a MicroVersion borrows the micro part of the lowest configured
        // version. Under the other two keys the family stays as it is.
        PathText configuredFamily;
        splitVersion(range.lowest(), configuredFamily, micro);
        versionFits = family.appendFormat(".%s", micro.c_str());
        traceValue("no known minor version for", baseKey);
    }

    PathText directory;
    readRegistryText(key, "JavaHome", directory, LongValueKeepsItsStart);
    if (directory.empty()) readRegistryText(key, "Home", directory, LongValueKeepsItsStart);
    if (!directory.empty())
        home.set(directory.c_str());
    else
        traceValue("no home directory for jvm", "");
    key.reset(nullptr);

    // A family and micro part that do not fit together name no version the
    // rule could judge; the candidate fails rather than being judged cut.
    if (!versionFits) {
        traceValue("version text too long in", subkey.c_str());
        return false;
    }
    // The probe has to find and test the program before it checks the registry's version text, so
    // a matching entry whose program is gone is still rejected.
    JvmProbe probe;
    return probe.checkJvm(range, family.c_str(), home.c_str(), commandName, found);
}

}  // namespace pnd
