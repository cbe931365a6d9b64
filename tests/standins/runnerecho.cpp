// Stand-in program for the command runner's tests: records how it was
// started into runnerecho.out in its current directory, then ends with the
// exit status named by PND_RUNNERECHO_EXIT (0 when unset).
//
// runnerecho.out:
//   line <the raw command line>   (Windows only: what the start routine joined)
//   argc <n>
//   argv[<i>] <element>           (one line per element)
#include <cstdio>
#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
#endif

int main(int argc, char** argv) {
    FILE* out = fopen("runnerecho.out", "wb");
    if (out) {
#ifdef _WIN32
        fprintf(out, "line %s\n", GetCommandLineA());
#endif
        fprintf(out, "argc %d\n", argc);
        for (int i = 0; i < argc; ++i) fprintf(out, "argv[%d] %s\n", i, argv[i]);
        fclose(out);
    }
    const char* status = getenv("PND_RUNNERECHO_EXIT");
    return status ? atoi(status) : 0;
}
