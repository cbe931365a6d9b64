// The set's manifest, META-INF\MANIFEST.MF: its "Name: " lines name the set's
// files that the completion deletes.
#pragma once

namespace pnd {

extern const char* const ManifestName;

struct ManifestEntry {
    int line;         // from 1
    const char* name; // without the trailing blanks and line end
    // False for a name that could reach outside the working directory, which
    // the completion refuses to delete.
    bool deletable;
};

// Calls `entry` for each "Name: " line in the order of the file; false when
// there is no manifest to read.
bool readManifest(void (*entry)(void* context, const ManifestEntry& found), void* context);

// True when the name can only mean a file of the working directory.
bool staysInWorkingDirectory(const char* name);

}  // namespace pnd
