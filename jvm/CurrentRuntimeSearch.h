// The search of today's Java runtimes, for when the JavaSoft lookup of old
// runtimes found none: the registry keys that current installers write, in
// both registry views, then JAVA_HOME. Each distinct home is proven with the
// test class, newest first; the first that fits is taken. It writes nothing
// into the registry or the Windows directory: the runtime's own installer
// registered it. A home whose known version cannot fit the range is not
// started at all.
#pragma once

#include <cstddef>

#include "core/Component.h"
#include "jvm/VersionRange.h"
#include "base/Text.h"

namespace pnd {

// Where the homes lie below a root.
struct HomeLayout {
    // The subkeys that hold a home, element by element: "*" is any one subkey,
    // "**" any subkey one to four levels down (the walk stops at a home).
    const char* homeKeys;
    // Names of the value that holds the home, tried in order, '|' between them.
    const char* homeValues;
};

extern const HomeLayout homeLayouts[];

// One registry root below SOFTWARE under which runtimes register. Its layout
// is an index in homeLayouts: the roots share four layouts, and a row of
// fewer addresses keeps the shipped launcher small.
struct RuntimeRoot {
    const char* key;
    unsigned char layout;
    // Searched only in the other view: the lookup of old runtimes read the own one.
    bool otherViewOnly;

    const HomeLayout& homes() const { return homeLayouts[layout]; }
};

extern const RuntimeRoot runtimeRoots[];
extern const size_t runtimeRootCount;

// The JAVA_VERSION of a home's `release` file ("" when there is none).
typedef Text<64> RuntimeVersionText;
bool readReleaseVersion(const char* home, RuntimeVersionText& version);

// A home found in the registry or in JAVA_HOME, with the version known of it
// without running it: its release file's, else the name of its registry key
// from its first digit on.
struct RuntimeHome {
    PathText home;
    RuntimeVersionText version;
    bool fromJavaHome = false;
};

// The homes the search tries; when more are found than fit, the oldest are
// left out (never the one JAVA_HOME names), never overrun.
const size_t RuntimeHomeCapacity = 32;
struct RuntimeHomes {
    RuntimeHome entries[RuntimeHomeCapacity];
    size_t count = 0;
};

// Newest first; homes of equal or unknown version keep their order.
void orderNewestFirst(RuntimeHomes& homes);

class CurrentRuntimeSearch : public Component {
public:
    // True when a home proved fit; `found` is then its program and
    // `commandName` may have become java.exe or javaw.exe.
    bool search(const VersionRange& range, PathText& commandName, PathText& found);
    // The registry's places in order, then JAVA_HOME; each home once.
    void collectHomes(RuntimeHomes& homes);
    // False, with the trace lines of a home that does not fit, when the
    // version known of the home cannot lie in the range; a home of unknown
    // version is worth it.
    bool worthTesting(const RuntimeHome& candidate, const VersionRange& range);
    void traceFit(const RuntimeHome& candidate, bool fits);
    bool tryHome(const RuntimeHome& candidate, const VersionRange& range, PathText& commandName,
                 PathText& found);
    // Adds a home unless it is listed already. In a full list it takes the
    // place of the oldest home when it is newer, or when JAVA_HOME names it.
    void addHome(const char* home, const char* version, const char* place, bool fromJavaHome,
                 RuntimeHomes& homes);

private:
    // Leaves out the oldest home that JAVA_HOME does not name, when `added`
    // is newer or JAVA_HOME names it; false when `added` is to be left out.
    bool makeRoom(RuntimeHomes& homes, const RuntimeHome& added);
};

}  // namespace pnd
