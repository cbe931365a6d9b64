// Stand-in web browser. Appends its command line (GetCommandLineA on
// Windows; on the host the arguments joined by blanks) as one line to
// browserrecord.txt in its current directory, then exits.
#include <cstdio>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

int main(int argc, char** argv) {
    std::string line;
#ifdef _WIN32
    (void)argc;
    (void)argv;
    line = GetCommandLineA();
#else
    for (int i = 0; i < argc; ++i) {
        if (i) line += ' ';
        line += argv[i];
    }
#endif
    FILE* record = fopen("browserrecord.txt", "ab");
    if (!record) return 3;
    fprintf(record, "%s\n", line.c_str());
    fclose(record);
    return 0;
}
