/*
 * Removes a set's directory in two runs of the same program, since a running program cannot delete
 * its own file. runCleanup reads the directory from the command line, gathers the facts about it
 * and lets judgeRemoval decide. Started from inside the set, it starts a copy in the temporary
 * directory and ends. The copy comes to the other verdict, waits until the launcher and the first
 * run have ended, and removes the tree in repeated attempts. Refusals and leftovers go to the log
 * in the start directory.
 */
#include "cleanup/Cleanup.h"

#include <string.h>

#include "cleanup/CleanupLog.h"
#include "cleanup/RemovalSafety.h"
#include "cleanup/TreeRemoval.h"
#include "platform/platform.h"
#include "util/FileHelpers.h"
#include "util/StartDirectory.h"

namespace pnd {

namespace {

// The launcher ends moments after the hand-off; a bound for one that hangs.
const unsigned PollMilliseconds = 250;
// 720 polls of 250 ms make three minutes, after which the removal is tried all the same.
const unsigned LauncherWaitPolls = 180 * 1000 / PollMilliseconds;
// What a virus scanner or an indexer holds open for a moment.
const unsigned RemovalAttempts = 20;

const char LauncherName[] = "pndlaunch.exe";
const char CleanupCopyName[] = "__cleanup.exe";

// The full long form, without a trailing separator; empty when unknown.
void comparableForm(const char* path, PathText& out) {
    out.clear();
    if (!path || !path[0] || !platform::fullPathName(path, out)) {
        out.clear();
        return;
    }
    // The root "C:\" has three characters and keeps its separator, because "C:" alone means the
    // current directory of that drive.
    if (out.size() > 3 && out[out.size() - 1] == '\\') out.cut(out.size() - 1);
}

void startDirectoryOf(PathText& out) {
    const char* fromLauncher = platform::getEnvironment(StartDirectoryVariable);
    if (fromLauncher && fromLauncher[0])
        out.set(fromLauncher);
    else
        readStartDirectory(out);  // an older launcher leaves it in the set
}

bool hasFile(const char* directory, const char* name) {
    PathText path;
    return joinPath(path, directory, name) && platform::entryKind(path.c_str()) == platform::EntryFile;
}

// Everything the judgement needs, gathered once.
struct Gathered {
    // The facts point into these texts, so a Gathered must stay in place and outlive their use; a
    // copy would still point into the first one. gather offers up to twelve paths to keep, which
    // fills keptPaths exactly, and the thirteenth pointer is the closing null. One more directory
    // needs larger arrays and a higher limit in keep, or it is dropped without a word.
    PathText directory, programDirectory, temporary, profiles;
    PathText keptPaths[12];
    const char* kept[13];
    RemovalFacts facts;
};

void keep(Gathered& g, size_t& count, const char* path) {
    if (count >= 12) return;
    comparableForm(path, g.keptPaths[count]);
    // The count moves on for a known path alone, so an unset variable leaves no gap and its slot
    // is used again.
    if (!g.keptPaths[count].empty()) g.kept[count] = g.keptPaths[count].c_str(), ++count;
}

void gather(const char* given, const char* startDirectory, Gathered& g) {
    comparableForm(given, g.directory);
    PathText path;
    if (platform::programPath(path.buffer(), path.capacity())) {
        path.sync();
        long separator = path.findLast('\\');
        if (separator > 0) path.cut((size_t)separator);
        comparableForm(path.c_str(), g.programDirectory);
    }
    if (platform::temporaryDirectory(path.buffer(), path.capacity())) {
        path.sync();
        comparableForm(path.c_str(), g.temporary);
    }
    size_t count = 0;
    keep(g, count, g.temporary.c_str());
    keep(g, count, startDirectory);
    if (platform::windowsDirectory(path.buffer(), path.capacity())) path.sync(), keep(g, count, path.c_str());
    if (platform::systemDirectory(path.buffer(), path.capacity())) path.sync(), keep(g, count, path.c_str());
    const char* variables[] = {"USERPROFILE", "ALLUSERSPROFILE", "PUBLIC", "APPDATA", "LOCALAPPDATA",
                               "ProgramFiles", "ProgramFiles(x86)", "ProgramW6432"};
    for (const char* variable : variables) keep(g, count, platform::getEnvironment(variable));
    g.kept[count] = nullptr;
    PathText profile;
    comparableForm(platform::getEnvironment("USERPROFILE"), profile);
    long separator = profile.findLast('\\');
    // A profile "C:\Users\name" gives "C:\Users". One directly below the root, such as "C:\name",
    // has its last separator at index 2 and leaves this empty, as the result would be the bare
    // drive.
    if (separator > 2) g.profiles.set(profile.c_str()), g.profiles.cut((size_t)separator);

    RemovalFacts& f = g.facts;
    f.given = given;
    f.directory = g.directory.c_str();
    f.kind = g.directory.empty() ? platform::EntryMissing : platform::entryKind(g.directory.c_str());
    f.programDirectory = g.programDirectory.c_str();
    f.temporary = g.temporary.c_str();
    f.kept = g.kept;
    f.profiles = g.profiles.c_str();
    f.hasLauncher = hasFile(f.directory, LauncherName);
    f.hasCleanupCopy = hasFile(f.directory, CleanupCopyName);
}

// True once the file is gone: the launcher's program (and the first start's
// program file, which the copy waits for) can be deleted only once it has
// ended.
bool deletedOrGone(const char* directory, const char* name) {
    PathText path;
    if (!joinPath(path, directory, name)) return false;
    if (platform::entryKind(path.c_str()) == platform::EntryMissing) return true;
    return deleteFileEvenIfReadOnly(path.c_str());
}

// Trying to delete the program files is itself the test for their end. The first start's file is
// waited for in the copy alone: when this process runs from inside the set, that file is its own
// and the wait would last to the limit.
bool waitForLauncherEnd(const char* directory, bool waitForFirstStart) {
    for (unsigned poll = 0; poll < LauncherWaitPolls; ++poll) {
        bool launcherGone = deletedOrGone(directory, LauncherName);
        if (launcherGone && (!waitForFirstStart || deletedOrGone(directory, CleanupCopyName)))
            return true;
        platform::sleepMilliseconds(PollMilliseconds);
    }
    return false;
}

// The first 19 attempts are silent and followed by a pause. The twentieth gets the log, so it
// names what is left at the end and not what was held for a moment.
bool removeSet(const char* directory, CleanupLog& log) {
    for (unsigned attempt = 1; attempt < RemovalAttempts; ++attempt) {
        if (removeTree(directory, nullptr)) return true;
        platform::sleepMilliseconds(PollMilliseconds);
    }
    return removeTree(directory, &log);
}

}  // namespace

void directoryArgument(const char* arguments, PathText& out) {
    out.clear();
    while (*arguments == ' ' || *arguments == '\t') ++arguments;
    if (*arguments == '"') {
        const char* end = strchr(++arguments, '"');
        // An unclosed quote or a directory too long for the text leaves the result empty. What
        // follows the closing quote is ignored.
        if (!end || (size_t)(end - arguments) >= out.capacity()) return;
        out.set(arguments);
        out.cut((size_t)(end - arguments));
        return;
    }
    // A shortened path could name another directory, so one that does not fit is given up whole.
    if (!out.set(arguments)) {
        out.clear();
        return;
    }
    size_t length = out.size();
    while (length > 0 && (out[length - 1] == ' ' || out[length - 1] == '\t')) --length;
    out.cut(length);
}

int runCleanup(const char* arguments) {
    PathText given, startDirectory;
    directoryArgument(arguments, given);
    startDirectoryOf(startDirectory);
    CleanupLog log(startDirectory.c_str());
    // Nothing may keep the set's directory as its current one.
    Gathered g;
    gather(given.c_str(), startDirectory.c_str(), g);
    if (!g.temporary.empty()) platform::changeDirectory(g.temporary.c_str());
    // The judgement must come before the wait, which deletes the two files that mark the directory
    // as a set.
    RemovalVerdict verdict = judgeRemoval(g.facts);
    if (verdict != CopyFirst && verdict != RemoveFromCopy) {
        log.line("not removing '%s': %s", given.c_str(), refusalReason(verdict));
        return 1;
    }
    bool fromCopy = verdict == RemoveFromCopy;
    if (!fromCopy) {
        handOnStartDirectory(startDirectory.c_str());
        // This process has to end now, because the copy waits until its program file can be
        // deleted.
        if (platform::startProgramCopy(g.directory.c_str())) return 0;
        log.line("could not start a copy in the temporary directory (error %lu): removing what "
                 "can go from inside %s",
                 platform::lastSystemError(), g.directory.c_str());
    }
    if (!waitForLauncherEnd(g.directory.c_str(), fromCopy))
        log.line("the launcher in %s did not end", g.directory.c_str());
    return removeSet(g.directory.c_str(), log) ? 0 : 1;
}

}  // namespace pnd
