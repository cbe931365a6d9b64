// Helpers shared by the host files of the platform layer. Not part of the
// platform interface: nothing above platform/ includes this header.
#pragma once

#include <cstddef>
#include <cstdio>

namespace pnd {
namespace platform {
namespace host {

// Room for a converted path: the launcher's own paths are far shorter, but
// the host's file system allows long ones and nothing here may cut a path.
enum { HostPathCapacity = 4096 };

// The launcher writes paths with backslashes; the host's system calls want
// slashes. Nothing else changes: "C:\x" becomes the relative path "C:/x", since
// a drive letter means nothing on the host. False (errno ENAMETOOLONG) when the
// result does not fit.
bool hostPath(const char* path, char* out, size_t capacity);

// Splits a command line into words by the rules of the Windows C runtime
// (msvcrt's parse_cmdline), so that a child on the host sees the argv that a
// Windows program would build from the same line. `storage` receives the
// words, each zero-terminated; `words` receives pointers into it followed by a
// null. `storage` needs strlen(line) + 1 bytes and `words` strlen(line) + 2
// slots. Returns the number of words.
size_t splitCommandLine(const char* line, char* storage, char** words);

// Starts `path` with the argv that `commandLine` splits into, optionally
// waiting for its end. Returns 0 when started, -1 with the C runtime's error
// number (2, 7, 8, 12, 22) in *errorNumber otherwise. A program waited for
// leaves its exit code in *exitCode, when asked for.
int spawnCommandLine(bool wait, const char* path, const char* commandLine, int* errorNumber,
                     int* exitCode = nullptr);

// Faults that tests ask for through PND_HOST_FAULTS, a setting of the host
// build only: a comma-separated list of "operation:name" entries, each making
// that operation fail on every file whose last path element is `name`:
//   read    reads of the file fail with an I/O error
//   close   the close of the file, opened for writing, fails after its bytes
//           were written (as a full disk shows at the close); a file created
//           beside it in its place fails the same way
//   rename  a rename from or to the name fails
//   delete  deleting the file fails
//   flush   writing the file's cache to the disk fails; a file created
//           beside it in its place fails the same way
//   ansi    the current directory of that name has no name the ANSI calls
//           can take, as a Windows directory with letters outside the ANSI
//           code page and no short name
bool faultRequested(const char* operation, const char* path);

// The result of a wrapped stream's close: `closed` (what closing the file
// beneath gave), or -1 with errno EIO when a close fault was asked for, the
// bytes written all the same as a full disk leaves them.
int closeResult(int closed, bool failClose);

// Wraps a binary stream so that its reads or its close fail as asked; the
// stream itself on any other request. Null (the stream closed) when no
// wrapper can be made.
FILE* withFaults(FILE* file, bool failReads, bool failClose);

}  // namespace host
}  // namespace platform
}  // namespace pnd
