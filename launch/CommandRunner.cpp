/*
 * Starts a program and waits for it, by two routes that share formatCommand. run() formats the
 * command and hands it to execute(), which takes the added quotes off again for the program path
 * but keeps them in element 0 of the vector. runThroughBatch() writes the command into a batch
 * file, has the platform layer run that file and then deletes it. Failed starts on both routes end
 * in reportStartFailure(), while a failed format or file write logs its own line.
 */
#include "launch/CommandRunner.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/Text.h"
#include "launch/ArgumentVector.h"
#include "platform/platform.h"
#include "util/LogNames.h"

namespace pnd {

namespace {

const char* const WaitSemaphore = "__pndwait.sem";
const char* const LaunchBatch = "__pndlaunch.bat";

// The command as formatCommand found it: one pair of quotes is taken off
// only when formatCommand can have put it there (the inner text holds a
// blank), so a command that was quoted by its caller keeps its own quotes.
bool programOf(const char* formattedCommand, Buffer& program) {
    size_t length = strlen(formattedCommand);
    // At least two characters, since a lone quote is both first and last and would make
    // innerLength wrap around. formatCommand turns my app.exe into "my app.exe", which loses the
    // pair again here; "app.exe", quoted by its caller, holds no blank and reaches the set() below
    // with its quotes.
    if (length >= 2 && formattedCommand[0] == '"' && formattedCommand[length - 1] == '"') {
        const char* inner = formattedCommand + 1;
        size_t innerLength = length - 2;
        // The inner text ends before the closing quote, which is no blank.
        if (strchr(inner, ' ')) {
            program.clear();
            return program.append(inner, innerLength);
        }
    }
    return program.set(formattedCommand);
}

}  // namespace

const char* startFailureReason(int errorNumber) {
    switch (errorNumber) {
        case 2:
            return "File or path is not found";
        case 7:
            return "Argument list exceeds 1024 bytes";
        case 8:
            return "Specified file is not executable or has invalid executable-file format";
        case 12:
            return "Not enough memory is available to execute new process";
        case 22:
            return "Mode argument is invalid";
        default:
            return "Unknown error";
    }
}

bool CommandRunner::formatCommand(const char* command, Buffer& formatted) {
    bool ok;
    if (strchr(command, ' ')) {
        formatted.clear();
        ok = formatted.append('"') && formatted.append(command) && formatted.append('"');
    } else {
        ok = formatted.set(command);
    }
    if (!ok) {
        logErrorValue("Unable to format command", command);
        return false;
    }
    logValue(logs::Command, "formattedCommand", formatted.c_str());
    return true;
}

bool CommandRunner::run(const char* command, const char* arguments) {
    Buffer formatted;
    if (!formatCommand(command, formatted)) return false;
    return execute(formatted.c_str(), arguments);
}

void CommandRunner::reportStartFailure(const char* formattedCommand, const char* arguments,
                                       int result, int errorNumber) {
    Buffer commandLine;
    commandLine.set(formattedCommand);
    if (arguments) {
        commandLine.append(' ');
        commandLine.append(arguments);
    }
    char number[12];  // an int in decimal, with its sign
    logErrorValue("Unable to execute command", commandLine.c_str());
    formatText(number, sizeof number, "%d", result);
    logErrorValue("                   result", number);
    formatText(number, sizeof number, "%d", errorNumber);
    logErrorValue("                    errno", number);
}

bool CommandRunner::execute(const char* formattedCommand, const char* arguments) {
    Buffer program;
    if (!programOf(formattedCommand, program)) {
        // 12 is the number startFailureReason words as lack of memory; nothing was started, so
        // there is no errno to pass on.
        reportStartFailure(formattedCommand, arguments, -1, 12);
        return false;
    }

    ArgumentVector argv;
    argv.add(formattedCommand);
    // Null adds no element at all, while an empty text adds one empty word.
    if (arguments) argv.addWords(arguments);
    if (!argv.complete()) {
        reportStartFailure(formattedCommand, arguments, -1, 12);
        return false;
    }

    int errorNumber = 0;
    int result =
        platform::spawnProgram(platform::SpawnWait, program.c_str(), argv.elements(), &errorNumber);
    if (result == -1) {
        reportStartFailure(formattedCommand, arguments, result, errorNumber);
        return false;
    }
    return true;
}

bool CommandRunner::writeLaunchBatch(const char* formattedCommand, const char* arguments) {
    // The semaphore file comes first and the batch's last line deletes it, so it exists before the
    // command can start and goes once the command has ended. For "my app.exe", already quoted,
    // with -x the batch holds three lines: @echo off, then "my app.exe" -x, then del
    // __pndwait.sem.
    platform::File semaphore(platform::openTextFile(WaitSemaphore, "w"));
    if (!semaphore) {
        logErrorValue("Unable to create file", WaitSemaphore);
        return false;
    }
    fputs("\n", semaphore);
    semaphore.close();

    platform::File batch(platform::openTextFile(LaunchBatch, "w"));
    if (!batch) {
        logErrorValue("Unable to create file", LaunchBatch);
        return false;
    }
    fputs("@echo off\n", batch);
    fputs(formattedCommand, batch);
    if (arguments) {
        fputc(' ', batch);
        fputs(arguments, batch);
    }
    fputs("\ndel ", batch);
    fputs(WaitSemaphore, batch);
    fputc('\n', batch);
    // Buffered text may reach the disk only in close(), so a full disk can show up there and not
    // in ferror(), which needs the file still open. Both results count, because a batch that was
    // cut short must not be run.
    bool written = !ferror(batch);
    if (!batch.close()) written = false;
    if (!written) {
        logErrorValue("Unable to create file", LaunchBatch);
        return false;
    }
    return true;
}

bool CommandRunner::runThroughBatch(const char* command, const char* arguments) {
    Buffer formatted;
    if (!formatCommand(command, formatted)) return false;
    if (!writeLaunchBatch(formatted.c_str(), arguments)) return false;

    // A .bat is no program of its own: Windows runs it through the command
    // interpreter, which the platform layer starts for it.
    Buffer batchFormatted;
    // The formatted name serves the log and the failure report; runBatchFile gets the bare name.
    bool ok = formatCommand(LaunchBatch, batchFormatted);
    if (ok) {
        int errorNumber = 0;
        int result = platform::runBatchFile(LaunchBatch, &errorNumber);
        if (result == -1) {
            reportStartFailure(batchFormatted.c_str(), nullptr, result, errorNumber);
            ok = false;
        }
    }
    platform::deleteFile(LaunchBatch);
    return ok;
}

}  // namespace pnd
