#include "pack/Stub.h"

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "base/Buffer.h"
#include "cleanup/CleanupLog.h"
#include "cleanup/SetMark.h"
#include "cleanup/TreeRemoval.h"
#include "pack/EntryName.h"
#include "pack/SetPayload.h"
#include "platform/platform.h"
#include "shell/Launcher.h"
#include "util/FileHelpers.h"

namespace pnd {

namespace {

const char LauncherName[] = "pndlaunch.exe";
const char BoxCaption[] = "Pindora Installer: Error";
// New names tried in the temporary directory before it counts as unwritable.
const unsigned DirectoryAttempts = 64;

// What went wrong, for the box and the log line.
struct Failure {
    LongText text;
};

// ------------------------------------------------------------ the packed file

bool readAt(void* file, uint32_t offset, void* out, uint32_t size) {
    FILE* stream = static_cast<FILE*>(file);
    return fseek(stream, (long)offset, SEEK_SET) == 0 && fread(out, 1, size, stream) == size;
}

bool checksumMatches(FILE* stream, const SetPayload& payload) {
    if (fseek(stream, (long)payload.offset, SEEK_SET) != 0) return false;
    static char chunk[64 * 1024];
    uint32_t crc = 0, left = payload.size;
    while (left > 0) {
        size_t want = left < sizeof chunk ? left : sizeof chunk;
        if (fread(chunk, 1, want, stream) != want) return false;
        crc = crc32(crc, chunk, want);
        left -= (uint32_t)want;
    }
    return crc == payload.checksum;
}

// The cabinet of this program's own file, whole and unaltered.
bool findSet(const char* program, SetPayload* payload) {
    platform::File stream(platform::openBinaryFile(program, "rb"));
    if (!stream || fseek(stream, 0, SEEK_END) != 0) return false;
    long size = ftell(stream);
    return size > 0 && locateSetPayload(readAt, stream, (uint32_t)size, payload) &&
           checksumMatches(stream, *payload);
}

// ------------------------------------------------------------ the new directory

// Never an existing directory: a name is taken only when this run made it.
bool makeNewDirectory(PathText& directory) {
    PathText temporary;
    if (!platform::temporaryDirectory(temporary.buffer(), temporary.capacity())) return false;
    temporary.sync();
    platform::LocalTime now;
    platform::localTime(&now);
    uint32_t seed = (uint32_t)(uintptr_t)&now ^
                    (uint32_t)(((now.day * 24 + now.hour) * 60 + now.minute) * 60 + now.second);
    for (unsigned attempt = 0; attempt < DirectoryAttempts; ++attempt) {
        seed = seed * 1664525u + 1013904223u;
        char name[16];
        formatText(name, sizeof name, "pnd%08lx", (unsigned long)seed);
        if (joinPath(directory, temporary.c_str(), name) &&
            platform::makeDirectory(directory.c_str()))
            return true;
    }
    directory.set(temporary.c_str());
    return false;
}

// ------------------------------------------------------------ unpacking

// Why an entry's name was refused, for the box.
enum Refusal { RefusedUnsafe, RefusedUnspellable, RefusedDevice, RefusedTooLong, RefusedTwice,
               RefusedFileAndFolder };

struct Unpacking {
    const char* directory;
    PathText refusedName;
    Refusal refusal;
};

// Makes the directories of `path` from the element after `from` on, one at
// a time; false when one of them is a file already.
bool makeParents(const PathText& path, size_t from) {
    for (long separator = path.find("\\", from); separator >= 0;
         separator = path.find("\\", (size_t)separator + 1)) {
        PathText parent(path.c_str());
        parent.cut((size_t)separator);
        if (!platform::makeDirectory(parent.c_str()) &&
            platform::entryKind(parent.c_str()) != platform::EntryDirectory)
            return false;
    }
    return true;
}

Refusal refusalOf(EntryNameFault fault) {
    switch (fault) {
    case EntryNameDevice: return RefusedDevice;
    case EntryNameTooLong: return RefusedTooLong;
    case EntryNameFine:
    case EntryNameUnsafe: break;
    }
    return RefusedUnsafe;
}

bool refuse(Unpacking& unpacking, const char* name, Refusal refusal) {
    unpacking.refusedName.set(name);
    unpacking.refusal = refusal;
    return false;
}

bool placeEntry(void* context, const char* name, bool utf8, char* path, size_t capacity) {
    Unpacking& unpacking = *static_cast<Unpacking*>(context);
    PathText ansi;
    bool spelled = utf8 ? platform::utf8ToAnsi(name, ansi.buffer(), ansi.capacity()) : ansi.set(name);
    ansi.sync();
    if (!spelled) return refuse(unpacking, name, strlen(name) >= ansi.capacity() ? RefusedTooLong
                                                                                 : RefusedUnspellable);
    EntryNameFault fault = entryNameFault(ansi.c_str());
    if (fault != EntryNameFine) return refuse(unpacking, name, refusalOf(fault));
    PathText placed;
    if (!joinPath(placed, unpacking.directory, ansi.c_str()) || placed.size() >= capacity)
        return refuse(unpacking, name, RefusedTooLong);
    if (!makeParents(placed, strlen(unpacking.directory) + 1))
        return refuse(unpacking, name, RefusedFileAndFolder);
    switch (platform::entryKind(placed.c_str())) {
    case platform::EntryMissing: break;
    case platform::EntryDirectory: return refuse(unpacking, name, RefusedFileAndFolder);
    default: return refuse(unpacking, name, RefusedTwice);
    }
    memcpy(path, placed.c_str(), placed.size() + 1);
    return true;
}

const char* refusalText(Refusal refusal) {
    switch (refusal) {
    case RefusedUnspellable:
        return "The installation set holds a file name that this computer's code page cannot "
               "spell: %s";
    case RefusedDevice:
        return "The installation set holds a file name that Windows reserves for a device: %s";
    case RefusedTooLong:
        return "The installation set holds a file name too long for Windows: %s";
    case RefusedTwice: return "The installation set holds two files of the name %s.";
    case RefusedFileAndFolder:
        return "The installation set holds %s both as a file and as a folder.";
    case RefusedUnsafe: break;
    }
    return "The installation set holds a file name that would leave its directory: %s";
}

// A file of the set could not be created or written there.
void failedToUnpackInto(const char* directory, Failure& failure) {
    failure.text.format("The installation set could not be unpacked into %s. "
                        "The disk may be full.", directory);
}

}  // namespace

bool unpackCabinetInto(const char* file, unsigned long offset, unsigned long size,
                       const char* directory, LongText& failure) {
    Unpacking unpacking = {directory, PathText(), RefusedUnsafe};
    switch (platform::unpackCabinet(file, offset, size, placeEntry, &unpacking)) {
    case platform::CabinetUnpacked:
        return true;
    case platform::CabinetUnavailable:
        failure.set("Windows cannot unpack the installation set: cabinet.dll is missing.");
        return false;
    case platform::CabinetDamaged:
        failure.format("The installation program %s is damaged. Download it again.", file);
        return false;
    case platform::CabinetNameRefused:
        failure.format(refusalText(unpacking.refusal), unpacking.refusedName.c_str());
        return false;
    case platform::CabinetWriteFailed:
        break;
    }
    failure.format("The installation set could not be unpacked into %s. The disk may be full.",
                   directory);
    return false;
}

namespace {

bool unpackSet(const char* program, const char* directory, Failure& failure) {
    SetPayload payload;
    if (!findSet(program, &payload)) {
        failure.text.format("The installation program %s is damaged or incomplete. "
                            "Download it again.", program);
        return false;
    }
    return unpackCabinetInto(program, payload.offset, payload.size, directory, failure.text);
}

// The unpacking, on a thread of its own while the status window may show.
struct UnpackJob {
    const char* program;
    const char* directory;
    Failure failure;
    bool unpacked;
    platform::Thread* thread;
};

void unpackJob(void* argument) {
    UnpackJob& job = *static_cast<UnpackJob*>(argument);
    job.unpacked = unpackSet(job.program, job.directory, job.failure);
}

bool jobFinished(void* job) { return platform::threadFinished(static_cast<UnpackJob*>(job)->thread); }

bool unpackShowingWait(const char* program, const char* directory, const char* arguments,
                       WaitWindow waitWindow, Failure& failure) {
    UnpackJob job = {program, directory, Failure(), false, nullptr};
    job.thread = platform::startThread(unpackJob, &job);
    if (!job.thread) {
        unpackJob(&job);
    } else {
        if (!platform::waitForThread(job.thread, NoticeableMilliseconds) && waitWindow &&
            !scanQuietMode(arguments)) {
            LongText waitText;
            selectWaitText(waitText);
            waitWindow(waitText.c_str(), jobFinished, &job);
        }
        while (!platform::waitForThread(job.thread, 1000)) {
        }
        platform::releaseThread(job.thread);
    }
    if (!job.unpacked) failure.text.set(job.failure.text.c_str());
    return job.unpacked;
}

bool writeStartDirectory(const char* directory, const char* startDirectory, Failure& failure) {
    PathText path;
    platform::File file(joinPath(path, directory, "startdir.txt")
                            ? platform::openTextFile(path.c_str(), "w")
                            : nullptr);
    if (file && fputs(startDirectory, file) >= 0 && fputc('\n', file) != EOF && file.close())
        return true;
    failedToUnpackInto(directory, failure);
    return false;
}

// ------------------------------------------------------------ the launcher

bool runLauncher(const char* directory, const char* arguments, int* exitCode, Failure& failure) {
    PathText launcher;
    Buffer commandLine;
    int error = 0;
    if (joinPath(launcher, directory, LauncherName) && commandLine.set(LauncherName) &&
        (!arguments[0] || (commandLine.append(' ') && commandLine.append(arguments))) &&
        platform::runProgram(launcher.c_str(), commandLine.c_str(), directory, exitCode, &error) == 0)
        return true;
    failure.text.format("The installation program %s could not be started (error %d).",
                        launcher.c_str(), error);
    return false;
}

int fail(const Failure& failure, const char* startDirectory, const char* directory) {
    if (directory[0]) removeTree(directory, nullptr);
    CleanupLog(startDirectory, StubLogName).line("%s", failure.text.c_str());
    platform::showMessageBox(BoxCaption, failure.text.c_str(), platform::BoxIconError,
                             platform::BoxDefaultModality);
    return 1;
}

}  // namespace

int runStub(const char* arguments, WaitWindow waitWindow) {
    PathText startDirectory, program, directory;
    platform::ensureAnsiCurrentDirectory();
    currentDirectory(startDirectory);
    Failure failure;
    if (!platform::programPath(program.buffer(), program.capacity())) {
        failure.text.set("The installation program cannot find its own file.");
        return fail(failure, startDirectory.c_str(), "");
    }
    program.sync();
    // What a killed run left, before this run adds its own.
    PathText temporary;
    if (platform::temporaryDirectory(temporary.buffer(), temporary.capacity()))
        temporary.sync(), removeAbandonedDirectories(temporary.c_str());
    if (!makeNewDirectory(directory)) {
        failure.text.format("No new directory can be made in the temporary directory %s.",
                            directory.c_str());
        return fail(failure, startDirectory.c_str(), "");
    }
    // The mark tells cleanup.exe that this directory may go whole; without
    // it, only the set's own files go and the directory stays in TEMP.
    platform::File mark(markNewDirectory(directory.c_str()));
    int exitCode = 1;
    bool ran = unpackShowingWait(program.c_str(), directory.c_str(), arguments, waitWindow, failure) &&
               writeStartDirectory(directory.c_str(), startDirectory.c_str(), failure) &&
               runLauncher(directory.c_str(), arguments, &exitCode, failure);
    mark.close();
    if (!ran) return fail(failure, startDirectory.c_str(), directory.c_str());
    return exitCode;
}

}  // namespace pnd
