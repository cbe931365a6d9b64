#include "cleanup/Cleanup.h"

#include <string.h>

#include "cleanup/CleanupLog.h"
#include "cleanup/OwnFiles.h"
#include "cleanup/RemovalSafety.h"
#include "cleanup/SetMark.h"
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

// The last separator of a path: a backslash, or the host's slash.
long lastSeparator(const PathText& path) {
    long backslash = path.findLast('\\'), slash = path.findLast('/');
    return backslash > slash ? backslash : slash;
}

// Makes `path` the directory above it; false at a root ("C:\", "/").
bool toParent(PathText& path) {
    long separator = lastSeparator(path);
    if (separator < 0 || (size_t)separator + 1 == path.size()) return false;
    bool driveRoot = separator == 2 && path[1] == ':';
    path.cut(driveRoot || separator == 0 ? (size_t)separator + 1 : (size_t)separator);
    return true;
}

// Room for the known folders of some dozens of profiles.
const size_t ProtectedCapacity = 4096;
const size_t AboveCapacity = 64;

// Everything the judgement needs, gathered once, with the directory held.
struct Gathered {
    PathText directory, programDirectory, temporary;
    platform::HeldDirectory* held;
    platform::EntryIdentity above[AboveCapacity];
    ProtectedFolder protectedFolders[ProtectedCapacity];
    RemovalFacts facts;
};

Gathered gathered;

void protect(Gathered& g, const platform::EntryIdentity& identity, bool belowToo) {
    RemovalFacts& f = g.facts;
    for (size_t i = 0; i < f.protectedCount; ++i)
        if (platform::sameIdentity(g.protectedFolders[i].identity, identity)) {
            g.protectedFolders[i].belowToo = g.protectedFolders[i].belowToo || belowToo;
            return;
        }
    if (f.protectedCount < ProtectedCapacity)
        g.protectedFolders[f.protectedCount++] = ProtectedFolder{identity, belowToo};
}

// A protected folder and every directory above it.
void protectFolder(void* context, const char* path, bool belowToo) {
    Gathered& g = *static_cast<Gathered*>(context);
    PathText full;
    comparableForm(path, full);
    platform::EntryIdentity identity;
    if (full.empty() || !platform::entryIdentity(full.c_str(), &identity)) return;
    protect(g, identity, belowToo);
    while (toParent(full) && platform::entryIdentity(full.c_str(), &identity)) protect(g, identity, false);
}

void gatherProtected(Gathered& g, const char* startDirectory) {
    platform::visitProtectedFolders(protectFolder, &g);
    protectFolder(&g, g.temporary.c_str(), false);
    protectFolder(&g, startDirectory, false);
    PathText path;
    if (platform::systemDirectory(path.buffer(), path.capacity()))
        path.sync(), protectFolder(&g, path.c_str(), true);
    const char* variables[] = {"USERPROFILE", "ALLUSERSPROFILE", "PUBLIC", "APPDATA", "LOCALAPPDATA",
                               "ProgramFiles", "ProgramFiles(x86)", "ProgramW6432", "ProgramData",
                               "SystemRoot", "windir", "HOME"};
    for (const char* variable : variables) {
        const char* value = platform::getEnvironment(variable);
        if (value && value[0]) protectFolder(&g, value, false);
    }
}

void gatherAbove(Gathered& g) {
    RemovalFacts& f = g.facts;
    PathText path(g.directory.c_str());
    platform::EntryIdentity identity;
    while (f.aboveCount < AboveCapacity && toParent(path))
        if (platform::entryIdentity(path.c_str(), &identity)) g.above[f.aboveCount++] = identity;
}

bool isDirectory(const char* path, const platform::EntryIdentity& identity) {
    platform::EntryIdentity other;
    return path[0] && platform::entryIdentity(path, &other) && platform::sameIdentity(other, identity);
}

void gather(const char* given, const char* startDirectory, Gathered& g) {
    g.held = nullptr;
    g.facts = RemovalFacts();
    RemovalFacts& f = g.facts;
    comparableForm(given, g.directory);
    PathText path;
    if (platform::programPath(path.buffer(), path.capacity())) {
        path.sync();
        toParent(path);
        comparableForm(path.c_str(), g.programDirectory);
    }
    g.temporary.clear();
    if (platform::temporaryDirectory(path.buffer(), path.capacity())) {
        path.sync();
        comparableForm(path.c_str(), g.temporary);
    }
    f.given = given;
    f.directory = g.directory.c_str();
    if (!g.directory.empty()) g.held = platform::holdDirectory(g.directory.c_str(), &f.kind);
    f.identified = g.held && platform::heldIdentity(g.held, &f.identity);
    if (!f.identified) return;
    gatherAbove(g);
    f.above = g.above;
    gatherProtected(g, startDirectory);
    f.protectedFolders = g.protectedFolders;
    f.programInside = isDirectory(g.programDirectory.c_str(), f.identity);
    platform::EntryIdentity temporary;
    f.programInTemporary = !f.programInside && g.temporary[0] &&
                           platform::entryIdentity(g.temporary.c_str(), &temporary) &&
                           isDirectory(g.programDirectory.c_str(), temporary);
    f.hasLauncher = hasFile(f.directory, LauncherName);
    f.hasCleanupCopy = hasFile(f.directory, CleanupCopyName);
    f.markAgrees = markAgrees(f.directory, f.identity, g.temporary.c_str(),
                              platform::getEnvironment(SetMarkVariable));
}

// True once the file is gone: the launcher's program (and the first start's
// program file, which the copy waits for) can be deleted only once it has
// ended.
bool waitForLauncherEnd(platform::HeldDirectory* held, bool waitForFirstStart) {
    for (unsigned poll = 0; poll < LauncherWaitPolls; ++poll) {
        bool launcherGone = removeHeldEntry(held, LauncherName, nullptr);
        if (launcherGone && (!waitForFirstStart || removeHeldEntry(held, CleanupCopyName, nullptr)))
            return true;
        platform::sleepMilliseconds(PollMilliseconds);
    }
    return false;
}

// The directory the stub made, whole. Between attempts it is held anew, and
// only while it is still the directory judged.
bool removeWholeSet(Gathered& g, CleanupLog& log) {
    const char* directory = g.directory.c_str();
    platform::HeldDirectory* held = g.held;
    g.held = nullptr;
    for (unsigned attempt = 1;; ++attempt) {
        bool last = attempt == RemovalAttempts;
        if (removeHeldTree(held, last ? &log : nullptr)) return true;
        if (last) return false;
        platform::sleepMilliseconds(PollMilliseconds);
        platform::EntryKind kind;
        platform::EntryIdentity identity;
        held = platform::holdDirectory(directory, &kind);
        if (!held) return kind == platform::EntryMissing;
        if (!platform::heldIdentity(held, &identity) ||
            !platform::sameIdentity(identity, g.facts.identity)) {
            platform::releaseDirectory(held);
            log.line("not removing %s: it is another directory than the one handed over", directory);
            return false;
        }
    }
}

}  // namespace

CleanupDecision decideCleanup(const char* given, const char* startDirectory) {
    platform::releaseDirectory(gathered.held);
    gather(given, startDirectory, gathered);
    CleanupDecision decision;
    decision.verdict = judgeRemoval(gathered.facts);
    decision.scope = removalScope(gathered.facts);
    return decision;
}

void endCleanupDecision() {
    platform::releaseDirectory(gathered.held);
    gathered.held = nullptr;
}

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
    CleanupDecision decision = decideCleanup(given.c_str(), startDirectory.c_str());
    Gathered& g = gathered;
    // Nothing may keep the set's directory as its current one.
    if (!g.temporary.empty()) platform::changeDirectory(g.temporary.c_str());
    if (decision.verdict != CopyFirst && decision.verdict != RemoveFromCopy) {
        log.line("not removing '%s': %s", given.c_str(), refusalReason(decision.verdict));
        endCleanupDecision();
        return 1;
    }
    bool fromCopy = decision.verdict == RemoveFromCopy;
    if (!fromCopy) {
        handOnStartDirectory(startDirectory.c_str());
        // The copy judges the directory anew and holds it itself.
        endCleanupDecision();
        if (platform::startProgramCopy(g.directory.c_str())) return 0;
        log.line("could not start a copy in the temporary directory (error %lu): removing what "
                 "can go from inside %s",
                 platform::lastSystemError(), g.directory.c_str());
        decision = decideCleanup(given.c_str(), startDirectory.c_str());
        if (!g.held) return 1;
    }
    if (!waitForLauncherEnd(g.held, fromCopy))
        log.line("the launcher in %s did not end", g.directory.c_str());
    if (decision.scope == WholeTree) return removeWholeSet(g, log) ? 0 : 1;
    platform::HeldDirectory* held = g.held;
    g.held = nullptr;
    return removeOwnFiles(held, g.directory.c_str(), log) ? 0 : 1;
}

}  // namespace pnd
