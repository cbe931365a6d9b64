#include "cleanup/OwnFiles.h"

#include <string.h>

#include "cleanup/SetMark.h"
#include "cleanup/TreeRemoval.h"
#include "util/FileHelpers.h"

namespace pnd {

namespace {

const char* const LauncherFiles[] = {
    "pndlaunch.exe", "cleanup.exe", "__cleanup.exe", "pnd.control", "__pnd.control",
    "TestJvm.class", "jvmGood.txt", "install.jar", "swingall.jar", "native.properties",
    "changes.txt", "startdir.txt", "jinstall.sem", "jinstall.log", "errors.log",
    "__pndinstall.sem", "__pndshow.sem", "__pndwait.sem", "__pndlaunch.bat", "__pndjvm.sem",
    "__pndcomplete.sem", "__temp.log", SetMarkName};

const char ManifestPath[] = "META-INF\\MANIFEST.MF";

// A relative name of plain elements: nothing that could leave the directory.
bool staysInside(const char* name) {
    if (!name[0] || strpbrk(name, ":/*?\"<>|")) return false;
    for (const char* element = name;;) {
        const char* end = strchr(element, '\\');
        if (!end) end = element + strlen(element);
        size_t length = (size_t)(end - element);
        if (length == 0 || element[length - 1] == '.' || element[length - 1] == ' ') return false;
        if (!*end) return true;
        element = end + 1;
    }
}

// A name of the manifest, inside the directory and through no link: each
// directory on its way is held in turn.
void removeListed(platform::HeldDirectory* held, const char* name, CleanupLog& log) {
    if (!staysInside(name)) return;
    PathText rest(name);
    platform::HeldDirectory* parent = held;
    for (long at = rest.find("\\", 0); parent && at >= 0; at = rest.find("\\", 0)) {
        PathText element(rest.c_str());
        element.cut((size_t)at);
        platform::EntryKind kind;
        platform::HeldDirectory* child = platform::holdChild(parent, element.c_str(), &kind);
        if (parent != held) platform::releaseDirectory(parent);
        parent = child;
        PathText after(rest.c_str() + at + 1);
        rest.set(after.c_str());
    }
    if (!parent) return;
    platform::EntryKind kind;
    platform::HeldDirectory* directory = platform::holdChild(parent, rest.c_str(), &kind);
    // Only files: a directory the manifest names stays, as the launcher leaves it.
    if (directory) platform::releaseDirectory(directory);
    else if (kind == platform::EntryFile) removeHeldEntry(parent, rest.c_str(), &log);
    if (parent != held) platform::releaseDirectory(parent);
}

void removeManifestFiles(platform::HeldDirectory* held, const char* directory, CleanupLog& log) {
    PathText manifest;
    platform::EntryKind kind;
    platform::HeldDirectory* metaInf = platform::holdChild(held, "META-INF", &kind);
    if (!metaInf || !joinPath(manifest, directory, ManifestPath)) {
        platform::releaseDirectory(metaInf);
        return;
    }
    platform::File file(platform::openTextFile(manifest.c_str(), "r"));
    if (file) {
        char line[1000];
        while (fgets(line, sizeof line, file)) {
            if (strncmp(line, "Name: ", 6) != 0) continue;
            size_t length = strlen(line);
            while (length > 6 && strchr(" \r\n", line[length - 1])) line[--length] = '\0';
            removeListed(held, line + 6, log);
        }
        file.close();
    }
    removeHeldEntry(metaInf, "MANIFEST.MF", &log);
    platform::removeHeldDirectory(metaInf);
}

}  // namespace

bool isLauncherFileName(const char* name) {
    for (const char* known : LauncherFiles)
        if (equalsIgnoreCase(name, known)) return true;
    return false;
}

bool removeOwnFiles(platform::HeldDirectory* held, const char* directory, CleanupLog& log) {
    removeManifestFiles(held, directory, log);
    PathText pattern, name, path;
    if (joinPath(pattern, directory, "*")) {
        platform::Scan scan(platform::openDirectoryScan(pattern.c_str()));
        while (scan && platform::nextDirectoryEntry(scan, name)) {
            if (!isLauncherFileName(name.c_str()) || !joinPath(path, directory, name.c_str())) continue;
            platform::EntryKind kind;
            platform::HeldDirectory* sub = platform::holdChild(held, name.c_str(), &kind);
            if (sub) platform::releaseDirectory(sub);  // a directory of that name is not the launcher's
            else removeHeldEntry(held, name.c_str(), &log);
        }
    }
    bool stays = false;
    if (joinPath(pattern, directory, "*")) {
        platform::Scan scan(platform::openDirectoryScan(pattern.c_str()));
        while (scan && platform::nextDirectoryEntry(scan, name)) {
            if (!strcmp(name.c_str(), ".") || !strcmp(name.c_str(), "..")) continue;
            if (!stays)
                log.line("%s was not made for this run: only the set's own files were removed", directory);
            stays = true;
            log.line("left in place: %s\\%s", directory, name.c_str());
        }
    }
    if (stays) {
        platform::releaseDirectory(held);
        return false;
    }
    if (platform::removeHeldDirectory(held)) return true;
    log.line("could not remove %s (error %lu)", directory, platform::lastSystemError());
    return false;
}

}  // namespace pnd
