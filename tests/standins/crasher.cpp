// Stand-in for a program that crashes: a self-extractor or a JVM that dies of
// an access violation (a segmentation fault on the host). When
// PND_CRASHER_RECORD names a file, "ran" is written to it first, so a test
// knows the program really started.
#include <cstdio>
#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#endif

int main() {
    if (const char* record = getenv("PND_CRASHER_RECORD")) {
        if (FILE* file = fopen(record, "w")) {
            fputs("ran\n", file);
            fclose(file);
        }
    }
#ifdef _WIN32
    RaiseException(EXCEPTION_ACCESS_VIOLATION, EXCEPTION_NONCONTINUABLE, 0, nullptr);
#else
    signal(SIGSEGV, SIG_DFL);
    raise(SIGSEGV);
#endif
    return 0;
}
