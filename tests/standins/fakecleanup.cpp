// Stand-in for the installation set's cleanup.exe: appends its command line,
// as the program received it, to cleanup-record.txt in its current directory
// (one line per start) and ends. It removes nothing.
#include <cstdio>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

int main(int argc, char** argv) {
#ifdef _WIN32
    (void)argc;
    (void)argv;
    std::string commandLine = GetCommandLineA();
#else
    std::string commandLine;
    for (int i = 0; i < argc; ++i) {
        if (i) commandLine += ' ';
        commandLine += argv[i];
    }
#endif
    std::string earlier;
    if (FILE* old = fopen("cleanup-record.txt", "rb")) {
        char chunk[512];
        size_t n;
        while ((n = fread(chunk, 1, sizeof chunk, old)) > 0) earlier.append(chunk, n);
        fclose(old);
    }
    // Written whole, then renamed, so a watcher never reads half a record.
    FILE* file = fopen("cleanup-record.tmp", "wb");
    if (!file) return 1;
    fprintf(file, "%s%s\n", earlier.c_str(), commandLine.c_str());
    fclose(file);
    remove("cleanup-record.txt");
    return rename("cleanup-record.tmp", "cleanup-record.txt") == 0 ? 0 : 1;
}
