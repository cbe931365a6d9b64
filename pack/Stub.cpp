#include "pack/Stub.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/Buffer.h"
#include "cleanup/CleanupLog.h"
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

struct Unpacking {
    const char* directory;
    PathText refusedName;
    bool unspellable;
};

// Makes the directories of `path` from the element after `from` on, one at
// a time.
void makeParents(const PathText& path, size_t from) {
    for (long separator = path.find("\\", from); separator >= 0;
         separator = path.find("\\", (size_t)separator + 1)) {
        PathText parent(path.c_str());
        parent.cut((size_t)separator);
        platform::makeDirectory(parent.c_str());
    }
}

#ifdef PND_TEST_SEAMS
// PND_TEST_ENTRY_DELAY=<milliseconds> makes each entry wait that long before
// it is written, so that a test sees a slow unpacking on any machine.
void delayEntryForTests() {
    const char* delay = platform::getEnvironment("PND_TEST_ENTRY_DELAY");
    if (delay) platform::sleepMilliseconds((unsigned)strtoul(delay, nullptr, 10));
}
#else
void delayEntryForTests() {}
#endif

bool placeEntry(void* context, const char* name, bool utf8, char* path, size_t capacity) {
    delayEntryForTests();
    Unpacking& unpacking = *static_cast<Unpacking*>(context);
    PathText ansi;
    bool spelled = utf8 ? platform::utf8ToAnsi(name, ansi.buffer(), ansi.capacity()) : ansi.set(name);
    ansi.sync();
    PathText placed;
    if (!spelled || !isSafeEntryName(ansi.c_str()) ||
        !joinPath(placed, unpacking.directory, ansi.c_str()) || placed.size() >= capacity) {
        unpacking.refusedName.set(name);
        unpacking.unspellable = !spelled;
        return false;
    }
    makeParents(placed, strlen(unpacking.directory) + 1);
    memcpy(path, placed.c_str(), placed.size() + 1);
    return true;
}

// A file of the set could not be created or written there.
void failedToUnpackInto(const char* directory, Failure& failure) {
    failure.text.format("The installation set could not be unpacked into %s. "
                        "The disk may be full.", directory);
}

bool unpackSet(const char* program, const char* directory, Failure& failure) {
    SetPayload payload;
    if (!findSet(program, &payload)) {
        failure.text.format("The installation program %s is damaged or incomplete. "
                            "Download it again.", program);
        return false;
    }
    Unpacking unpacking = {directory, PathText(), false};
    switch (platform::unpackCabinet(program, payload.offset, payload.size, placeEntry, &unpacking)) {
    case platform::CabinetUnpacked:
        return true;
    case platform::CabinetUnavailable:
        failure.text.set("Windows cannot unpack the installation set: cabinet.dll is missing.");
        return false;
    case platform::CabinetDamaged:
        failure.text.format("The installation program %s is damaged. Download it again.", program);
        return false;
    case platform::CabinetNameRefused:
        failure.text.format(unpacking.unspellable
                                ? "The installation set holds a file name that this computer's "
                                  "code page cannot spell: %s"
                                : "The installation set holds a file name that would leave its "
                                  "directory: %s",
                            unpacking.refusedName.c_str());
        return false;
    case platform::CabinetWriteFailed:
        break;
    }
    failedToUnpackInto(directory, failure);
    return false;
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
            unsigned codePage = selectWaitText(waitText);
            waitWindow(waitText.c_str(), codePage, jobFinished, &job);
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
    // Nobody could dismiss a box in a window station no user sees: the log
    // line and the exit code tell.
    if (platform::userCanSeeWindows())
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
    if (!makeNewDirectory(directory)) {
        failure.text.format("No new directory can be made in the temporary directory %s.",
                            directory.c_str());
        return fail(failure, startDirectory.c_str(), "");
    }
    int exitCode = 1;
    if (!unpackShowingWait(program.c_str(), directory.c_str(), arguments, waitWindow, failure) ||
        !writeStartDirectory(directory.c_str(), startDirectory.c_str(), failure) ||
        !runLauncher(directory.c_str(), arguments, &exitCode, failure))
        return fail(failure, startDirectory.c_str(), directory.c_str());
    return exitCode;
}

}  // namespace pnd
