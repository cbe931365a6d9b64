// Stand-in for a JVM program that the installer launch starts (copied under
// names such as javaw.exe or jrew.exe). Appends to launchrecord.txt in its
// current directory, per start:
//   commandline: <the command line>   (GetCommandLineA on Windows; on the
//                                      host the arguments joined by blanks)
//   classpath: absent | present=<value>
//   showsem: absent | present         (__pndshow.sem in the current directory)
#include <cstdio>
#include <cstdlib>
#include <string>

#include "StandIn.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

int main(int argc, char** argv) {
    std::string line = ownCommandLine(argc, argv);
    const char* classpath = getenv("CLASSPATH");
    FILE* probe = fopen("__pndshow.sem", "rb");
    bool semaphore = probe != nullptr;
    if (probe) fclose(probe);

    FILE* record = fopen("launchrecord.txt", "ab");
    if (!record) return 3;
    fprintf(record, "commandline: %s\n", line.c_str());
    if (classpath)
        fprintf(record, "classpath: present=%s\n", classpath);
    else
        fprintf(record, "classpath: absent\n");
    fprintf(record, "showsem: %s\n", semaphore ? "present" : "absent");
    fclose(record);
    // A failing installer must not fail the launch.
    return 7;
}
