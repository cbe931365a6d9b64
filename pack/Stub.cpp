#include "pack/Stub.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/Buffer.h"
#include "cleanup/CleanupLog.h"
#include "cleanup/SetMark.h"
#include "cleanup/TreeRemoval.h"
#include "util/EntryName.h"
#include "pack/SetArchive.h"
#include "pack/SetPayload.h"
#include "platform/platform.h"
#include "shell/Launcher.h"
#include "util/FileHelpers.h"

namespace pnd {

namespace {

// Used twice by runLauncher: joined to the new directory as the program's path, and alone as the
// first word of its command line.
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
    // The seek is absolute, so locateSetPayload may read trailer and headers in any order.
    // Elements of one byte make fread's count a byte count, and a short read is a failure.
    FILE* stream = static_cast<FILE*>(file);
    return fseek(stream, (long)offset, SEEK_SET) == 0 && fread(out, 1, size, stream) == size;
}

bool checksumMatches(FILE* stream, const SetPayload& payload) {
    if (fseek(stream, (long)payload.offset, SEEK_SET) != 0) return false;
    // Static keeps 64 KB off the worker thread's stack, at the price that two calls must not
    // overlap. A cabinet of 150000 bytes is read as 65536, 65536 and 18928.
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

// The set of this program's own file, whole and unaltered; the file is left
// at the set's start.
bool findSet(FILE* stream, SetPayload* payload) {
    if (!stream || fseek(stream, 0, SEEK_END) != 0) return false;
    long size = ftell(stream);
    return size > 0 && locateSetPayload(readAt, stream, (uint32_t)size, payload) &&
           checksumMatches(stream, *payload) && fseek(stream, (long)payload->offset, SEEK_SET) == 0;
}

// The set's bytes, read on from where findSet() left the file.
struct SetSource {
    FILE* stream;
    uint32_t left;
};

long readSet(void* source, void* out, size_t size) {
    SetSource& set = *static_cast<SetSource*>(source);
    size_t want = size < set.left ? size : set.left;
    size_t got = fread(out, 1, want, set.stream);
    set.left -= (uint32_t)got;
    return got == want ? (long)got : -1;
}

// ------------------------------------------------------------ the new directory

// Never an existing directory: a name is taken only when this run made it.
bool makeNewDirectory(PathText& directory) {
    PathText temporary;
    if (!platform::temporaryDirectory(temporary.buffer(), temporary.capacity())) return false;
    temporary.sync();
    platform::LocalTime now;
    platform::localTime(&now);
    // Day 2 at 03:04:05 gives 183845, mixed with a stack address. The seed need not be unique,
    // since a name that cannot be made only leads to the next attempt.
    uint32_t seed = (uint32_t)(uintptr_t)&now ^
                    (uint32_t)(((now.day * 24 + now.hour) * 60 + now.minute) * 60 + now.second);
    for (unsigned attempt = 0; attempt < DirectoryAttempts; ++attempt) {
        // Unsigned arithmetic wraps at 32 bits, so the seed always prints as eight hex digits: 11
        // characters and the null fit in name.
        seed = seed * 1664525u + 1013904223u;
        char name[16];
        formatText(name, sizeof name, "pnd%08lx", (unsigned long)seed);
        if (joinPath(directory, temporary.c_str(), name) &&
            platform::makeDirectory(directory.c_str()))
            return true;
    }
    // Replaces the last name tried with its parent, which runStub's message reports.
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
    PathText path;  // of the file being written
    platform::RawHandle* file;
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

#ifdef PND_TEST_SEAMS
// PND_TEST_ENTRY_DELAY=<milliseconds> makes the check of each entry wait
// that long, so that a test sees a slow unpacking on any machine.
void delayEntryForTests() {
    const char* delay = platform::getEnvironment("PND_TEST_ENTRY_DELAY");
    if (delay) platform::sleepMilliseconds((unsigned)strtoul(delay, nullptr, 10));
}
#else
void delayEntryForTests() {}
#endif

// Where the entry `name` (UTF-8) goes, into unpacking.path; false, with the
// refusal, for a name the set may not hold. Makes nothing.
bool placeEntry(Unpacking& unpacking, const char* name) {
    PathText ansi;
    bool spelled = platform::utf8ToAnsi(name, ansi.buffer(), ansi.capacity());
    ansi.sync();
    if (!spelled) return refuse(unpacking, name, strlen(name) >= ansi.capacity() ? RefusedTooLong
                                                                                 : RefusedUnspellable);
    EntryNameFault fault = entryNameFault(ansi.c_str());
    if (fault != EntryNameFine) return refuse(unpacking, name, refusalOf(fault));
    if (!joinPath(unpacking.path, unpacking.directory, ansi.c_str()))
        return refuse(unpacking, name, RefusedTooLong);
    return true;
}

// Every name of the set is checked before any file is made.
bool acceptsEntry(void* context, const char* name) {
    delayEntryForTests();
    return placeEntry(*static_cast<Unpacking*>(context), name);
}

// The unpacked files, each written raw to the path placed for it; a name met
// twice, or as a file and a folder, shows here.
bool createEntry(void* context, const char* name) {
    Unpacking& unpacking = *static_cast<Unpacking*>(context);
    if (!placeEntry(unpacking, name)) return false;
    const PathText& placed = unpacking.path;
    if (!makeParents(placed, strlen(unpacking.directory) + 1))
        return refuse(unpacking, name, RefusedFileAndFolder);
    switch (platform::entryKind(placed.c_str())) {
    case platform::EntryMissing: break;
    case platform::EntryDirectory: return refuse(unpacking, name, RefusedFileAndFolder);
    default: return refuse(unpacking, name, RefusedTwice);
    }
    unpacking.file = platform::createNewRawFile(placed.c_str());
    return unpacking.file != nullptr;
}

bool writeEntry(void* context, const char* bytes, size_t size) {
    return platform::writeRawFile(static_cast<Unpacking*>(context)->file, bytes, size);
}

bool finishEntry(void* context) {
    Unpacking& unpacking = *static_cast<Unpacking*>(context);
    platform::RawHandle* file = unpacking.file;
    unpacking.file = nullptr;
    return platform::closeRawFile(file) && platform::allowRunning(unpacking.path.c_str());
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

// Unpacks the set of `size` bytes that `stream` is at, from the program `file`.
bool unpackSetFrom(FILE* stream, uint32_t size, const char* file, const char* directory,
                   LongText& failure) {
    Unpacking unpacking = {directory, PathText(), RefusedUnsafe, PathText(), nullptr};
    UnpackTarget target = {acceptsEntry, createEntry, writeEntry, finishEntry, &unpacking};
    SetSource source = {stream, size};
    ArchiveResult result = unpackSetArchive(readSet, &source, target);
    if (unpacking.file) platform::closeRawFile(unpacking.file);
    switch (result) {
    case ArchiveUnpacked:
        return true;
    case ArchiveNoMemory:
        failure.set("There is not enough memory to unpack the installation set.");
        return false;
    case ArchiveDamaged:
        failure.format("The installation program %s is damaged. Download it again.", file);
        return false;
    case ArchiveNameRefused:
        break;
    case ArchiveWriteFailed:
        // A name met twice, or as a file and a folder, shows only when its
        // file is made.
        if (!unpacking.refusedName.empty()) break;
        failure.format("The installation set could not be unpacked into %s. "
                       "The disk may be full.", directory);
        return false;
    }
    failure.format(refusalText(unpacking.refusal), unpacking.refusedName.c_str());
    return false;
}

}  // namespace

bool unpackSetInto(const char* file, unsigned long offset, unsigned long size,
                   const char* directory, LongText& failure) {
    platform::File stream(platform::openBinaryFile(file, "rb"));
    if (!stream || fseek(stream, (long)offset, SEEK_SET) != 0) {
        failure.format("The installation program %s is damaged or incomplete. "
                       "Download it again.", file);
        return false;
    }
    return unpackSetFrom(stream, (uint32_t)size, file, directory, failure);
}

namespace {

bool unpackSet(const char* program, const char* directory, Failure& failure) {
    SetPayload payload;
    platform::File stream(platform::openBinaryFile(program, "rb"));
    if (!findSet(stream, &payload)) {
        failure.text.format("The installation program %s is damaged or incomplete. "
                            "Download it again.", program);
        return false;
    }
    return unpackSetFrom(stream, payload.size, program, directory, failure.text);
}

// The unpacking, on a thread of its own while the status window may show.
struct UnpackJob {
    // The worker writes failure and unpacked without a lock; the starting thread reads them only
    // once the worker has ended. Only the starting side uses thread.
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
    // Closing is part of the test because buffered text may reach the disk only then. A path that
    // could not be joined arrives here as a null file.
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
    // Arguments "/x" give "pndlaunch.exe /x"; empty ones add no trailing space. True means only
    // that the launcher ran: its own result, even a failing one, goes to exitCode.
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

// ------------------------------------------------------------ where the user looks

bool canMakeFileBeside(const char* path) {
    PathText made;
    FILE* file = platform::createFileBeside(path, made.buffer(), made.capacity());
    if (!file) return false;
    fclose(file);
    platform::deleteFile(made.c_str());
    return true;
}

// The logs go where the user looks for them: beside setup.exe, where a file
// can be made there; else the current directory, where it can be written
// (a deployment tool's System32 is not); else the user's temporary directory.
void chooseStartDirectory(const char* program, const char* current, PathText& start) {
    const char* separator = strrchr(program, '\\');
    if (separator && canMakeFileBeside(program)) {
        start.set(program);
        start.cut((size_t)(separator - program));
        return;
    }
    PathText inCurrent;
    if (joinPath(inCurrent, current, "setup.exe") && canMakeFileBeside(inCurrent.c_str())) {
        start.set(current);
        return;
    }
    if (platform::temporaryDirectory(start.buffer(), start.capacity()))
        start.sync();
    else
        start.set(current);
}

// The launcher reads a quiet destination relative to its own directory, the
// unpacked set, which goes after the run: one given relative to where the
// user started setup.exe (-q Acme) is made absolute against that, and the
// launcher gets "-q" and it, the only words of its command line it uses.
// A path from a drive's root or a rooted one ("\\server\share", "\Apps", and
// on the host "/opt/acme") stays as it is given.
bool isAbsolutePath(const char* path) {
    bool drive = ((path[0] | 0x20) >= 'a' && (path[0] | 0x20) <= 'z') && path[1] == ':' &&
                 (path[2] == '\\' || path[2] == '/');
    return drive || path[0] == '\\' || path[0] == '/';
}

void launcherArguments(const char* arguments, const char* current, Buffer& out) {
    out.set(arguments);
    Buffer parsedText;
    if (!parsedText.set(arguments) || !parsedText.buffer()) return;
    ParsedCommandLine parsed = parseCommandLine(parsedText.buffer());
    if (!parsed.quiet || !parsed.destination[0] || isAbsolutePath(parsed.destination)) return;
    PathText relative, absolute;
    if (!joinPath(relative, current, parsed.destination) ||
        !platform::fullPathName(relative.c_str(), absolute.buffer(), absolute.capacity()))
        return;
    absolute.sync();
    // A destination with blanks goes in quotes, which the launcher's parse
    // takes off again.
    bool blanks = absolute.find(" ") >= 0;
    Buffer rewritten;
    if (rewritten.set("-q ") && (!blanks || rewritten.append('"')) &&
        rewritten.append(absolute.c_str()) && (!blanks || rewritten.append('"')))
        out.set(rewritten.c_str());
}

// ------------------------------------------------------------ support's traces

// The empty files that switch the launcher's traces on. Support asks a user
// to put one beside setup.exe; it goes into the unpacked set before the
// launcher starts, and the launcher copies its logs back beside setup.exe.
// Only empty ones: the logs of an earlier run that lie there (a failed
// run's jinstall.log) switch nothing on.
const char* const TraceSwitches[] = {"jinstall.log", "jdebug.log", "locale.log", "term.log"};

bool isSwitchFile(const char* path) {
    if (platform::isDirectory(path)) return false;
    platform::File file(platform::openBinaryFile(path, "rb"));
    return file && fgetc(file) == EOF && !ferror(file);
}

void carryTraceSwitches(const char* program, const char* directory) {
    const char* separator = strrchr(program, '\\');
    if (!separator) return;
    PathText folder(program);
    folder.cut((size_t)(separator - program));
    for (const char* name : TraceSwitches) {
        PathText beside, inSet;
        if (joinPath(beside, folder.c_str(), name) && isSwitchFile(beside.c_str()) &&
            joinPath(inSet, directory, name))
            copyFile(beside.c_str(), inSet.c_str());
    }
}

// The packed file's lock, held to the process's end.
platform::SetLock* heldLock = nullptr;

// ------------------------------------------------------------ help

const char HelpText[] =
    "setup.exe [-q DEST]\n"
    "\n"
    "-q DEST\tinstalls without questions into the directory DEST; a relative DEST is "
    "taken from the current directory. Put DEST in double quotes when it holds blanks.\n"
    "/?, -?, -h, --help\tshows this text and installs nothing.\n"
    "\n"
    "Traces for support: put an empty file of one of these names beside setup.exe and "
    "start it again; the trace comes back beside setup.exe.\n"
    "jinstall.log\tthe installation's steps\n"
    "jdebug.log\tthe programs it starts\n"
    "locale.log\tthe language detection\n"
    "term.log\tevery log line also on the standard output\n"
    "\n"
    "Exit codes: 0 installed; 3010 installed, a restart is needed; 1641 installed, the "
    "installer restarts the computer; 1 the installation could not run (errors.log or "
    "unpack.log beside setup.exe says why); any other: the installer's own failure.\n";

bool asksForHelp(const char* arguments) {
    while (*arguments == ' ') ++arguments;
    static const char* const Spellings[] = {"/?", "-?", "-h", "--help"};
    for (const char* spelling : Spellings) {
        size_t length = strlen(spelling);
        if (strncmp(arguments, spelling, length) == 0 &&
            (arguments[length] == '\0' || arguments[length] == ' '))
            return true;
    }
    return false;
}

// In a window station that no user can see, a box would wait for ever: the
// text goes to the standard output, where the tool that started setup.exe
// reads it.
int showHelp() {
    if (platform::userCanSeeWindows())
        platform::showMessageBox("Pindora Installer", HelpText, platform::BoxIconInformation,
                                 platform::BoxDefaultModality);
    else
        platform::writeStandardOutput(HelpText);
    return 0;
}

}  // namespace

int runStub(const char* arguments, WaitWindow waitWindow) {
    if (asksForHelp(arguments)) return showHelp();
    PathText current, startDirectory, program, directory;
    platform::ensureAnsiCurrentDirectory();
    currentDirectory(current);
    Failure failure;
    bool programFound = platform::programPath(program.buffer(), program.capacity());
    program.sync();
    chooseStartDirectory(programFound ? program.c_str() : "", current.c_str(), startDirectory);
    if (!programFound) {
        failure.text.set("The installation program cannot find its own file.");
        return fail(failure, startDirectory.c_str(), "");
    }
    // One installation per packed file: the lock is named after the file's
    // identity, so a second start by another spelling of its path (a short
    // name, another case, another drive letter) meets it too. Held to the
    // process's end; where none can be made, the stub runs as before.
    bool busy = false;
    heldLock = platform::lockSet(program.c_str(), &busy);
    if (busy) {
        platform::showPackedFileOwner(program.c_str());
        return ExitSucceeded;
    }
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
    Buffer passedOn;
    launcherArguments(arguments, current.c_str(), passedOn);
    int exitCode = 1;
    bool ran = unpackShowingWait(program.c_str(), directory.c_str(), arguments, waitWindow, failure) &&
               writeStartDirectory(directory.c_str(), startDirectory.c_str(), failure);
    if (ran) {
        carryTraceSwitches(program.c_str(), directory.c_str());
        LongText packedFile;
        packedFile.format("%s=%s", PackedFileVariable, program.c_str());
        platform::putEnvironment(packedFile.c_str());
        ran = runLauncher(directory.c_str(), passedOn.c_str(), &exitCode, failure);
    }
    mark.close();
    if (!ran) return fail(failure, startDirectory.c_str(), directory.c_str());
    return exitCode;
}

}  // namespace pnd
