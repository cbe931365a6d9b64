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

// A name of the manifest, inside the directory and through no link.
void removeListed(const char* directory, const char* name, CleanupLog& log) {
    if (!staysInside(name)) return;
    PathText path;
    if (!joinPath(path, directory, name)) return;
    for (long at = path.find("\\", strlen(directory) + 1); at >= 0;
         at = path.find("\\", (size_t)at + 1)) {
        PathText parent(path.c_str());
        parent.cut((size_t)at);
        if (platform::entryKind(parent.c_str()) != platform::EntryDirectory) return;
    }
    if (platform::entryKind(path.c_str()) == platform::EntryFile &&
        !deleteFileEvenIfReadOnly(path.c_str()))
        reportLeft(&log, path.c_str());
}

void removeManifestFiles(const char* directory, CleanupLog& log) {
    PathText manifest, metaInf;
    if (!joinPath(manifest, directory, ManifestPath) || !joinPath(metaInf, directory, "META-INF") ||
        platform::entryKind(metaInf.c_str()) != platform::EntryDirectory)
        return;
    platform::File file(platform::openTextFile(manifest.c_str(), "r"));
    if (file) {
        char line[1000];
        while (fgets(line, sizeof line, file)) {
            if (strncmp(line, "Name: ", 6) != 0) continue;
            size_t length = strlen(line);
            while (length > 6 && strchr(" \r\n", line[length - 1])) line[--length] = '\0';
            removeListed(directory, line + 6, log);
        }
        file.close();
    }
    deleteFileEvenIfReadOnly(manifest.c_str());
    platform::removeDirectory(metaInf.c_str());
}

}  // namespace

bool isLauncherFileName(const char* name) {
    for (const char* known : LauncherFiles)
        if (equalsIgnoreCase(name, known)) return true;
    return false;
}

bool removeOwnFiles(platform::HeldDirectory* held, const char* directory, CleanupLog& log) {
    removeManifestFiles(directory, log);
    PathText pattern, name, path;
    if (joinPath(pattern, directory, "*")) {
        platform::Scan scan(platform::openDirectoryScan(pattern.c_str()));
        while (scan && platform::nextDirectoryEntry(scan, name)) {
            if (!isLauncherFileName(name.c_str()) || !joinPath(path, directory, name.c_str())) continue;
            if (platform::entryKind(path.c_str()) == platform::EntryFile &&
                !deleteFileEvenIfReadOnly(path.c_str()))
                reportLeft(&log, path.c_str());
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
    reportLeft(&log, directory);
    return false;
}

}  // namespace pnd
