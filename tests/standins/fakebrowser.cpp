// Stand-in web browser. Appends its command line (GetCommandLineA on
// Windows; on the host the arguments joined by blanks) as one line to
// browserrecord.txt in its current directory, then exits.
#include <cstdio>
#include <string>

#include "StandIn.h"

int main(int argc, char** argv) {
    std::string line = ownCommandLine(argc, argv);
    FILE* record = fopen("browserrecord.txt", "ab");
    if (!record) return 3;
    fprintf(record, "%s\n", line.c_str());
    fclose(record);
    return 0;
}
