// Program starts on POSIX that look like _spawnv on Windows to the child and
// to the caller. The argv elements are joined with single blanks, no quotes
// added, and the joined line is split again by the Windows C runtime's rules,
// so "C:\My Set" arrives as two words and an empty element vanishes. Failures
// come back as -1 and the C runtime's error numbers.
//
// The child reports a failed exec through a close-on-exec pipe: the parent
// reads end of file when the exec succeeded and the errno when it did not.
// A child that is not waited for is started through an intermediate process
// that ends at once, so no zombie is left behind and no signal handler is
// needed.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "platform/host/hostpath.h"
#include "platform/platform.h"
#include "base/Text.h"

namespace pnd {
namespace platform {

namespace {

// The C runtime's error numbers on Windows.
enum { NoSuchFile = 2, TooLong = 7, NotExecutable = 8, NoMemory = 12, Invalid = 22 };

// CreateProcess takes at most 32767 characters of command line.
const size_t CommandLineLimit = 32767;

int windowsErrorNumber(int hostError) {
    switch (hostError) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return NoSuchFile;
    case EACCES:
    case EPERM:
    case ENOEXEC:
    case EISDIR:
    case ETXTBSY:
        return NotExecutable;
    case E2BIG:
        return TooLong;
    case ENOMEM:
    case EAGAIN:
        return NoMemory;
    default:
        return Invalid;
    }
}

int failed(int* errorNumber, int number) {
    *errorNumber = number;
    errno = number;
    return -1;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

bool endsWithIgnoreCase(const char* text, const char* suffix) {
    size_t t = strlen(text), s = strlen(suffix);
    return t >= s && equalsIgnoreCase(text + t - s, suffix);
}

void reportToParent(int fd, int error) {
    ssize_t ignored = write(fd, &error, sizeof error);
    (void)ignored;
}

int runBatchLines(FILE* batch);

}  // namespace

namespace host {

// msvcrt's parse_cmdline: the program name ends at the first character not
// above a blank, or is everything between a leading double quote and the
// next; later words are separated by blanks and tabs, double quotes group
// (and are dropped), 2N backslashes before a double quote give N backslashes
// and a grouping quote, 2N+1 give N backslashes and a literal quote, other
// backslashes are literal, and "" inside a group gives a literal quote and
// ends the group.
size_t splitCommandLine(const char* line, char* storage, char** words) {
    const char* p = line;
    char* out = storage;
    size_t count = 0;

    words[count++] = out;
    if (*p == '"') {
        while (*++p != '"' && *p) *out++ = *p;
        if (*p == '"') ++p;
    } else {
        while ((unsigned char)*p > ' ') *out++ = *p++;
        if (*p) ++p;
    }
    *out++ = '\0';

    bool inQuote = false;
    for (;;) {
        while (isBlank(*p)) ++p;
        if (!*p) break;
        words[count++] = out;
        for (;;) {
            bool copy = true;
            size_t slashes = 0;
            while (*p == '\\') {
                ++p;
                ++slashes;
            }
            if (*p == '"') {
                if (slashes % 2 == 0) {
                    if (inQuote && p[1] == '"')
                        ++p;
                    else
                        copy = false;
                    inQuote = !inQuote;
                }
                slashes /= 2;
            }
            while (slashes--) *out++ = '\\';
            if (!*p || (!inQuote && isBlank(*p))) break;
            if (copy) *out++ = *p;
            ++p;
        }
        *out++ = '\0';
    }
    words[count] = NULL;
    return count;
}

// In the forked child: the program itself, or for a start without waiting an
// intermediate process whose own child runs it. A failed exec reports errno.
[[noreturn]] void execInChild(bool wait, const char* program, char** words, const int report[2]) {
    close(report[0]);
    if (!wait) {
        pid_t grandchild = fork();
        if (grandchild < 0) {
            reportToParent(report[1], errno);
            _exit(127);
        }
        if (grandchild > 0) _exit(0);
    }
    execv(program, words);
    reportToParent(report[1], errno);
    _exit(127);
}

// The errno a child reported; false at end of file, when the exec succeeded.
bool readChildError(int fd, int* childError) {
    size_t got = 0;
    while (got < sizeof *childError) {
        ssize_t n = read(fd, (char*)childError + got, sizeof *childError - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += (size_t)n;
    }
    return got == sizeof *childError;
}

int spawnCommandLine(bool wait, const char* path, const char* commandLine, int* errorNumber,
                     int* exitCode) {
    int ignored;
    if (!errorNumber) errorNumber = &ignored;
    *errorNumber = 0;
    if (!path || !commandLine) return failed(errorNumber, Invalid);
    char program[HostPathCapacity];
    if (!hostPath(path, program, sizeof program)) return failed(errorNumber, NoSuchFile);

    size_t length = strlen(commandLine);
    char* storage = (char*)malloc(length + 1);
    char** words = (char**)malloc((length + 2) * sizeof(char*));
    if (!storage || !words) {
        free(storage);
        free(words);
        return failed(errorNumber, NoMemory);
    }
    splitCommandLine(commandLine, storage, words);

    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        int error = errno;
        free(storage);
        free(words);
        return failed(errorNumber, windowsErrorNumber(error));
    }
    pid_t child = fork();
    if (child == 0) execInChild(wait, program, words, report);
    int forkError = errno;
    free(storage);
    free(words);
    close(report[1]);
    if (child < 0) {
        close(report[0]);
        return failed(errorNumber, windowsErrorNumber(forkError));
    }

    int childError = 0;
    bool reported = readChildError(report[0], &childError);
    close(report[0]);

    // The waited-for program, or the intermediate process that ends at once.
    int status;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (reported) return failed(errorNumber, windowsErrorNumber(childError));
    if (exitCode) *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 255;
    return 0;
}

}  // namespace host

int spawnProgram(SpawnMode mode, const char* program, const char* const* argv, int* errorNumber,
                 int* exitCode) {
    int ignored;
    if (!errorNumber) errorNumber = &ignored;
    *errorNumber = 0;
    if (!program || !*program || !argv || !argv[0]) return failed(errorNumber, Invalid);

    // CreateProcess hands a batch file to the command interpreter; the host
    // has its own small one.
    if (endsWithIgnoreCase(program, ".bat") || endsWithIgnoreCase(program, ".cmd")) {
        if (mode != SpawnNoWait) return runBatchFile(program, errorNumber);
        if (!fileExists(program)) return failed(errorNumber, NoSuchFile);
        fflush(NULL);
        pid_t child = fork();
        if (child < 0) return failed(errorNumber, windowsErrorNumber(errno));
        if (child == 0) {
            // The intermediate process ends at once so that no zombie stays.
            pid_t runner = fork();
            if (runner != 0) _exit(0);
            int error;
            _exit(runBatchFile(program, &error) == 0 ? 0 : 1);
        }
        int status;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        return 0;
    }

    size_t length = 0;
    for (size_t i = 0; argv[i]; ++i) {
        length += strlen(argv[i]) + (i ? 1 : 0);
        if (length >= CommandLineLimit) return failed(errorNumber, TooLong);
    }
    char* line = (char*)malloc(length + 1);
    if (!line) return failed(errorNumber, NoMemory);
    char* out = line;
    for (size_t i = 0; argv[i]; ++i) {
        if (i) *out++ = ' ';
        size_t n = strlen(argv[i]);
        memcpy(out, argv[i], n);
        out += n;
    }
    *out = '\0';
    int result = host::spawnCommandLine(mode != SpawnNoWait, program, line, errorNumber,
                                        mode != SpawnNoWait ? exitCode : nullptr);
    free(line);
    return result;
}

// The child takes the current directory with it; the host lets the
// directory go while this process is in it.
int runProgram(const char* program, const char* commandLine, const char* directory,
               int* exitCode, int* errorNumber) {
    char previous[host::HostPathCapacity];
    if (!getcwd(previous, sizeof previous) || !changeDirectory(directory)) {
        *errorNumber = ENOENT;
        return -1;
    }
    int result = host::spawnCommandLine(true, program, commandLine, errorNumber, exitCode);
    if (chdir(previous) != 0) result = -1;
    return result;
}

// The host has no windows.
bool watchedProgramShowsWindow() { return false; }

// ------------------------------------------------------------ batch files

// The launcher's batch files are "@echo off", one program start and
// "del <file>". The host runs them with a small interpreter of its own: "@"
// and "echo off"/"echo on" are taken as given, "echo <text>" prints, "rem" and
// "::" lines are comments, "del <name>" deletes one file, and any other line
// starts a program and waits for it, the program named by its first word
// (double quotes group, as cmd reads it) and the whole line being the child's
// command line. A program named without a directory is looked for in the
// current directory and then along PATH. Variables, redirection and pipes are
// not supported. As under cmd, a line that fails is reported on stderr and the
// batch goes on.
int runBatchFile(const char* batchPath, int* errorNumber) {
    int ignored;
    if (!errorNumber) errorNumber = &ignored;
    *errorNumber = 0;
    if (!batchPath || !*batchPath) return failed(errorNumber, Invalid);
    if (isDirectory(batchPath)) return failed(errorNumber, NotExecutable);
    FILE* batch = openTextFile(batchPath, "r");
    if (!batch) return failed(errorNumber, windowsErrorNumber(errno));
    int result = runBatchLines(batch);
    fclose(batch);
    if (result != 0) return failed(errorNumber, result);
    return 0;
}

namespace {

// Finds a program that a batch line names without a directory.
bool locateProgram(const char* name, char* out, size_t capacity) {
    if (strchr(name, '\\') || strchr(name, '/')) return host::hostPath(name, out, capacity);
    struct stat info;
    if (stat(name, &info) == 0 && S_ISREG(info.st_mode)) return copyText(out, capacity, name);
    const char* path = getenv("PATH");
    while (path && *path) {
        const char* colon = strchr(path, ':');
        size_t length = colon ? (size_t)(colon - path) : strlen(path);
        if (length > 0 && length + 1 + strlen(name) < capacity) {
            memcpy(out, path, length);
            out[length] = '/';
            strcpy(out + length + 1, name);
            if (access(out, X_OK) == 0 && stat(out, &info) == 0 && S_ISREG(info.st_mode))
                return true;
        }
        path = colon ? colon + 1 : NULL;
    }
    return false;
}

bool isWord(const char* line, const char* word) {
    size_t n = strlen(word);
    return strncasecmp(line, word, n) == 0 && (line[n] == '\0' || isBlank(line[n]));
}

void runBatchLine(char* line) {
    while (isBlank(*line)) ++line;
    if (*line == '@') ++line;
    while (isBlank(*line)) ++line;
    if (!*line || isWord(line, "rem") || strncmp(line, "::", 2) == 0) return;

    if (isWord(line, "echo")) {
        const char* text = line + 4;
        while (isBlank(*text)) ++text;
        if (*text && !equalsIgnoreCase(text, "off") && !equalsIgnoreCase(text, "on"))
            printf("%s\n", text);
        fflush(stdout);
        return;
    }

    if (isWord(line, "del")) {
        char* name = line + 3;
        while (isBlank(*name)) ++name;
        size_t length = strlen(name);
        while (length > 0 && isBlank(name[length - 1])) name[--length] = '\0';
        if (length >= 2 && name[0] == '"' && name[length - 1] == '"') {
            name[length - 1] = '\0';
            ++name;
        }
        if (!deleteFile(name)) fprintf(stderr, "Could Not Find %s\n", name);
        return;
    }

    char command[host::HostPathCapacity];
    const char* p = line;
    size_t n = 0;
    if (*p == '"') {
        ++p;
        while (*p && *p != '"' && n + 1 < sizeof command) command[n++] = *p++;
    } else {
        while (*p && !isBlank(*p) && n + 1 < sizeof command) command[n++] = *p++;
    }
    command[n] = '\0';
    char program[host::HostPathCapacity];
    int error = 0;
    if (!locateProgram(command, program, sizeof program) ||
        host::spawnCommandLine(true, program, line, &error) != 0)
        fprintf(stderr, "'%s' is not recognized as an internal or external command (%d)\n",
                command, error ? error : NoSuchFile);
}

// Returns 0, or the error number of a batch file that could not be read.
int runBatchLines(FILE* batch) {
    char* line = NULL;
    size_t capacity = 0;
    ssize_t length;
    errno = 0;
    while ((length = getline(&line, &capacity, batch)) >= 0) {
        while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r'))
            line[--length] = '\0';
        runBatchLine(line);
        errno = 0;
    }
    int error = ferror(batch) ? windowsErrorNumber(errno ? errno : EIO) : 0;
    free(line);
    return error;
}

}  // namespace

}  // namespace platform
}  // namespace pnd
