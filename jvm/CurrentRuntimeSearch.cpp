#include "jvm/CurrentRuntimeSearch.h"

#include <cstdio>
#include <cstring>

#include "jvm/JvmProbe.h"
#include "platform/platform.h"
#include "util/FileHelpers.h"

namespace pnd {

namespace {

const char* const TestClassFile = "TestJvm.class";
const char* const ReleaseFile = "release";
const char* const ReleaseVersionKey = "JAVA_VERSION=";

// How far the walk of a vendor's own nesting goes below its root.
const int WalkDepth = 4;
// Keys read below one root in one view: a root with thousands of keys cannot
// hold the run.
const int KeysPerRoot = 256;
// Registry key names have at most 255 characters.
const size_t SubkeyNameCapacity = 256;
// A release file is a few lines; one that is not is not read to its end.
const int ReleaseChunks = 64;

const platform::RegistryRoot Hives[] = {platform::LocalMachine, platform::CurrentUser};
const platform::RegistryView Views[] = {platform::OwnView, platform::OtherView};

// A key's name gives the version from its first digit: zulu-17 is 17.
const char* versionInName(const char* name) {
    while (*name && (*name < '0' || *name > '9')) ++name;
    return name;
}

const char* hiveName(platform::RegistryRoot hive) {
    return hive == platform::LocalMachine ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
}

// One root in one hive and view, read key by key.
struct RootWalk {
    CurrentRuntimeSearch& search;
    const RuntimeRoot& root;
    platform::RegistryRoot hive;
    platform::RegistryView view;
    RuntimeHomes& homes;
    int keysLeft;
};

// Reads the first of the root's home values from `key`; true when it named a home.
bool readHome(RootWalk& walk, const char* key, const char* version) {
    if (walk.keysLeft <= 0) return false;
    --walk.keysLeft;
    platform::Key opened(platform::openRegistryKeyInView(walk.hive, key, walk.view));
    if (!opened) return false;
    LongText home;
    const char* names = walk.root.homes().homeValues;
    while (home.empty() && *names) {
        const char* end = strchr(names, '|');
        size_t length = end ? (size_t)(end - names) : strlen(names);
        Text<64> name;
        if (length < name.capacity()) {
            name.set(names);
            name.cut(length);
            platform::queryRegistryString(opened, name.c_str(), home);
        }
        names += length + (end ? 1 : 0);
    }
    opened.reset(nullptr);
    if (home.empty()) return false;

    LongText place;
    place.format("%s\\%s (%s view)", hiveName(walk.hive), key,
                 platform::registryViewName(walk.view));
    if (home.size() >= PathText::capacity()) {
        LongText message;
        message.format("runtime home too long in %s: %s", place.c_str(), home.c_str());
        walk.search.trace(message.c_str());
        return true;
    }
    walk.search.addHome(home.c_str(), version, place.c_str(), false, walk.homes);
    return true;
}

// Follows the rest of the root's pattern from `key`. `version` is the name of
// the first key below the root, which current installers name by the version.
void visit(RootWalk& walk, const char* key, const char* pattern, const char* version,
           int depth) {
    if (!*pattern) {
        readHome(walk, key, version);
        return;
    }
    const char* end = strchr(pattern, '\\');
    size_t length = end ? (size_t)(end - pattern) : strlen(pattern);
    const char* rest = end ? end + 1 : pattern + length;
    bool anyKey = length == 1 && pattern[0] == '*';
    bool walkBelow = length == 2 && pattern[0] == '*' && pattern[1] == '*';
    if (!anyKey && !walkBelow) {
        LongText child;
        if (child.format("%s\\%.*s", key, (int)length, pattern))
            visit(walk, child.c_str(), rest, version, depth);
        return;
    }
    if (walk.keysLeft <= 0) return;
    --walk.keysLeft;
    platform::Key opened(platform::openRegistryKeyInView(walk.hive, key, walk.view));
    if (!opened) return;
    char name[SubkeyNameCapacity];
    for (unsigned long index = 0; walk.keysLeft > 0; ++index) {
        platform::SubkeyResult listed =
            platform::registrySubkeyName(opened, index, name, sizeof name);
        if (listed == platform::NoMoreSubkeys) break;
        if (listed == platform::SubkeyTooLong) {
            --walk.keysLeft;
            continue;
        }
        LongText child;
        if (!child.format("%s\\%s", key, name)) continue;
        const char* childVersion = *version ? version : name;
        if (anyKey)
            visit(walk, child.c_str(), rest, childVersion, depth);
        else if (!readHome(walk, child.c_str(), childVersion) && depth < WalkDepth)
            visit(walk, child.c_str(), pattern, childVersion, depth + 1);
    }
}

}  // namespace

bool readReleaseVersion(const char* home, RuntimeVersionText& version) {
    version.clear();
    PathText path;
    if (!joinPath(path, home, ReleaseFile)) return false;
    platform::File file(platform::openTextFile(path.c_str(), "r"));
    if (!file) return false;
    char chunk[1000];
    bool atLineStart = true;
    bool found = false;
    for (int chunks = 0; !found && chunks < ReleaseChunks && fgets(chunk, sizeof chunk, file);
         ++chunks) {
        // A long line comes in several chunks; only a line's first counts.
        bool lineStart = atLineStart;
        size_t length = strlen(chunk);
        atLineStart = length > 0 && chunk[length - 1] == '\n';
        if (!lineStart || !startsWith(chunk, ReleaseVersionKey)) continue;
        while (length > 0 && (chunk[length - 1] == '\n' || chunk[length - 1] == '\r' ||
                              chunk[length - 1] == ' ' || chunk[length - 1] == '"'))
            chunk[--length] = '\0';
        const char* value = chunk + strlen(ReleaseVersionKey);
        if (*value == '"') ++value;
        found = *value && version.set(value);
        if (!found) version.clear();
        break;
    }
    return found;
}

void orderNewestFirst(RuntimeHomes& homes) {
    // Insertion keeps homes of equal version in the order they were found.
    for (size_t i = 1; i < homes.count; ++i) {
        RuntimeHome moving = homes.entries[i];
        size_t j = i;
        for (; j > 0 &&
               compareVersions(moving.version.c_str(), homes.entries[j - 1].version.c_str()) > 0;
             --j)
            homes.entries[j] = homes.entries[j - 1];
        homes.entries[j] = moving;
    }
}

bool CurrentRuntimeSearch::search(const VersionRange& range, PathText& commandName,
                                  PathText& found) {
    trace("Looking for current Java runtimes");
    RuntimeHomes homes;
    collectHomes(homes);
    orderNewestFirst(homes);
    for (size_t i = 0; i < homes.count; ++i) {
        if (!worthTesting(homes.entries[i], range)) continue;
        if (tryHome(homes.entries[i], range, commandName, found)) {
            traceValue("Found current Java runtime:", found.c_str());
            return true;
        }
    }
    trace("No current Java runtime fits");
    return false;
}

void CurrentRuntimeSearch::collectHomes(RuntimeHomes& homes) {
    for (size_t r = 0; r < runtimeRootCount; ++r) {
        const RuntimeRoot& root = runtimeRoots[r];
        LongText key;
        if (!key.format("SOFTWARE\\%s", root.key)) continue;
        for (platform::RegistryRoot hive : Hives) {
            for (platform::RegistryView view : Views) {
                if ((root.otherViewOnly && view == platform::OwnView) ||
                    !platform::registryViewExists(view))
                    continue;
                RootWalk walk = {*this, root, hive, view, homes, KeysPerRoot};
                visit(walk, key.c_str(), root.homes().homeKeys, "", 1);
            }
        }
    }
    const char* javaHome = platform::getEnvironment("JAVA_HOME");
    if (!javaHome) return;
    // Set by hand, it often keeps the quotes of a path with blanks.
    size_t length = strlen(javaHome);
    bool quoted = length >= 2 && javaHome[0] == '"' && javaHome[length - 1] == '"';
    PathText home;
    if (!home.format("%.*s", (int)(quoted ? length - 2 : length), javaHome + (quoted ? 1 : 0))) {
        traceValue("runtime home too long in JAVA_HOME:", javaHome);
        return;
    }
    if (!home.empty()) addHome(home.c_str(), "", "JAVA_HOME", true, homes);
}

void CurrentRuntimeSearch::addHome(const char* home, const char* version, const char* place,
                                   bool fromJavaHome, RuntimeHomes& homes) {
    // Installers write homes with and without a trailing backslash.
    PathText trimmed(home);
    while (trimmed.size() > 1 && trimmed.last() == '\\') trimmed.cut(trimmed.size() - 1);
    LongText message;
    message.format("runtime home in %s: %s", place, trimmed.c_str());
    trace(message.c_str());
    for (size_t i = 0; i < homes.count; ++i)
        if (homes.entries[i].home.equalsIgnoreCase(trimmed.c_str())) return;
    RuntimeHome added;
    added.home.set(trimmed.c_str());
    added.fromJavaHome = fromJavaHome;
    if (!readReleaseVersion(trimmed.c_str(), added.version) &&
        !added.version.set(versionInName(version)))
        added.version.clear();
    if (homes.count == RuntimeHomeCapacity && !makeRoom(homes, added)) {
        traceValue("too many runtime homes, left out:", trimmed.c_str());
        return;
    }
    homes.entries[homes.count++] = added;
}

bool CurrentRuntimeSearch::makeRoom(RuntimeHomes& homes, const RuntimeHome& added) {
    // Of homes of equal version, the one found last is the one tried last.
    size_t oldest = homes.count;
    for (size_t i = homes.count; i-- > 0;) {
        const RuntimeHome& entry = homes.entries[i];
        if (!entry.fromJavaHome &&
            (oldest == homes.count ||
             compareVersions(entry.version.c_str(), homes.entries[oldest].version.c_str()) < 0))
            oldest = i;
    }
    if (oldest == homes.count) return false;
    if (!added.fromJavaHome &&
        compareVersions(added.version.c_str(), homes.entries[oldest].version.c_str()) <= 0)
        return false;
    traceValue("too many runtime homes, left out:", homes.entries[oldest].home.c_str());
    for (size_t i = oldest + 1; i < homes.count; ++i) homes.entries[i - 1] = homes.entries[i];
    --homes.count;
    return true;
}

bool CurrentRuntimeSearch::worthTesting(const RuntimeHome& candidate, const VersionRange& range) {
    // A test run starts a Java runtime, the slowest step of the search: a
    // home whose known version cannot fit is not started. The test run still
    // proves the home that is taken.
    if (candidate.version.empty() || range.mayContain(candidate.version.c_str())) return true;
    traceValue("found version", candidate.version.c_str());
    traceFit(candidate, false);
    return false;
}

void CurrentRuntimeSearch::traceFit(const RuntimeHome& candidate, bool fits) {
    LongText message;
    message.format("current runtime in %s fits", candidate.home.c_str());
    traceFlag(message.c_str(), fits);
}

bool CurrentRuntimeSearch::tryHome(const RuntimeHome& candidate, const VersionRange& range,
                                   PathText& commandName, PathText& found) {
    LongText message;
    message.format("trying current runtime in %s, version %s", candidate.home.c_str(),
                   candidate.version.empty() ? "unknown" : candidate.version.c_str());
    trace(message.c_str());
    PathText command(commandName.c_str());
    bool fits;
    {
        JvmProbe probe;
        fits = probe.locateJvmCommand(range, candidate.home.c_str(), command, found);
    }
    // Without the test class nothing ran to report a version: the one known
    // of the home must fit instead.
    if (fits && !platform::fileExists(TestClassFile)) {
        fits = range.contains(candidate.version.c_str());
        if (!fits) traceValue("found version", candidate.version.c_str());
    }
    traceFit(candidate, fits);
    if (fits) commandName.set(command.c_str());
    return fits;
}

}  // namespace pnd
