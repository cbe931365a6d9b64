#include <cstdio>
#include <cstring>

#include "util/LogNames.h"
#include "platform/platform.h"
#include "run/Installation.h"
#include "run/Manifest.h"
#include "util/FileHelpers.h"
#include "util/RunStamp.h"
#include "util/StartDirectory.h"

namespace pnd {

const char* const CompletionMarkerName = "__pndcomplete.sem";

namespace {

// A file that opens and has not a byte to read.
bool isEmptyFile(const char* name) {
    platform::File file(platform::openBinaryFile(name, "rb"));
    return file && fgetc(file) == EOF && !ferror(file);
}

// The completion's answer to one manifest entry.
void removeEntry(void* context, const ManifestEntry& entry) {
    Installation& run = *static_cast<Installation*>(context);
    if (!entry.deletable) {
        run.logErrorValue("refusing to delete", entry.name);
        return;
    }
    platform::deleteFile(entry.name);
}

}  // namespace

void Installation::markCompletion(bool ok) {
    StampText control;
    controlFileStamp(control);
    platform::File file(platform::openTextFile(CompletionMarkerName, "w"));
    if (!file) return;
    fputs(ok ? "ok\n" : "failed\n", file);
    fputs(control.empty() ? "none" : control.c_str(), file);
    fputc('\n', file);
}

bool Installation::completionPending(bool& ok) {
    if (!platform::fileExists(CompletionMarkerName)) return false;
    platform::File file(platform::openTextFile(CompletionMarkerName, "r"));
    char result[16] = "", stamp[80] = "";
    if (file) {
        if (!fgets(result, sizeof result, file) || !fgets(stamp, sizeof stamp, file))
            stamp[0] = '\0';
        file.close();
    }
    // A marker cut short by the kill counts as a failed run: its trace stays.
    ok = strcmp(result, "ok\n") == 0;
    // The dead run's clean-up may have deleted the control file already;
    // while it is there, it must be the one that run read.
    if (!platform::fileExists(ControlFileName)) return true;
    StampText control;
    if (controlFileStamp(control) && control.size() + 1 == strlen(stamp) &&
        startsWith(stamp, control.c_str()) && stamp[control.size()] == '\n')
        return true;
    trace("__pndcomplete.sem is of another pnd.control: the set is installed anew");
    platform::deleteFile(CompletionMarkerName);
    return false;
}

void Installation::complete(bool ok) {
    removeEmptyErrorLog();
    removeInstallationFiles(ok);
    copyLogsToStartDirectory();
    platform::passedStep("logs-copied");
    platform::deleteFile("changes.txt");
    platform::deleteFile("native.properties");
    // The command runner's batch and its semaphore, and the mark of a JVM
    // extraction, should a killed run have left them.
    platform::deleteFile("__pndwait.sem");
    platform::deleteFile("__pndlaunch.bat");
    platform::deleteFile("__pndjvm.sem");
    // startdir.txt stays for the hand-off at the end of the process, which
    // deletes it: a run killed before then leaves the next start the same
    // start directory, and with it the same hand-off.
    platform::passedStep("complete");
}

void Installation::removeEmptyErrorLog() {
    if (isEmptyFile(logs::Errors)) platform::deleteFile(logs::Errors);
}

void Installation::removeInstallationFiles(bool ok) {
    readManifest(removeEntry, this);
    platform::deleteFile(ManifestName);
    platform::removeDirectory("META-INF");
    platform::deleteFile("install.jar");
    platform::deleteFile("swingall.jar");
    platform::passedStep("installation-files");

    // The marker goes last: a run killed in between leaves a marker without a
    // log, never a log of the launcher's own without its marker, which the
    // next start would take for the user's.
    if (platform::fileExists("jinstall.sem")) {
        if (ok)
            platform::deleteFile(logs::Install);
        else
            traceFlag("install ok", false);
        platform::passedStep("trace-ended");
        platform::deleteFile("jinstall.sem");
    }
}

void Installation::copyLogsToStartDirectory() {
    if (!platform::fileExists("startdir.txt")) return;

    // The hand-off at the end of the process decides by the same rule, so
    // the logs go wherever cleanup.exe is to remove the working directory.
    PathText startDirectory;
    readStartDirectory(startDirectory);
    // The copies are named "C:\Setup\errors.log", not "C:\Setup\\errors.log".
    while (startDirectory.size() > 0 &&
           (startDirectory.last() == '\\' || startDirectory.last() == '/'))
        startDirectory.cut(startDirectory.size() - 1);
    PathText working;
    currentDirectory(working);
    if (startDirectory.empty() || !platform::fileExists(startDirectory.c_str()) ||
        !isOtherDirectory(startDirectory.c_str(), working.c_str()))
        return;

    traceValue("cleaning up log files", startDirectory.c_str());
    copyLogFiles(startDirectory.c_str());
    trace("finished cleaning up log files");
}

void Installation::copyLogFiles(const char* startDirectory) {
    PathText working;
    currentDirectory(working);
    PathText pattern;
    if (!joinPath(pattern, working.c_str(), "*.log")) return;

    platform::Scan scan(platform::openDirectoryScan(pattern.c_str()));
    if (!scan) return;
    PathText name;
    while (platform::nextDirectoryEntry(scan, name)) {
        if (name.equalsIgnoreCase(".") || name.equalsIgnoreCase("..")) continue;
        if (name.find(logs::JavaInstaller) >= 0 && isEmptyFile(name.c_str())) continue;
        PathText destination;
        if (!joinPath(destination, startDirectory, name.c_str())) continue;
        copyFile(name.c_str(), destination.c_str());
    }
}

}  // namespace pnd
