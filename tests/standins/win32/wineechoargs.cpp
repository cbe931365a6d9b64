// Records how it was started, for the Windows tests of program starts and of
// the environment a child inherits.
//
// The output file is named by the variable ECHOARGS_OUTPUT (so that the
// command line under test carries nothing of the test's own). It receives, in
// binary:
//   commandline=<GetCommandLineA()>\n
//   argc=<n>\n
//   argv[<i>]=<argument as the C runtime split it>\n     for each argument
//   env <NAME>=<value>\n  or  env <NAME> absent\n         for each name in
//                                                          ECHOARGS_NAMES (';'-separated)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    const char* outputPath = getenv("ECHOARGS_OUTPUT");
    if (!outputPath || !*outputPath) return 1;

    std::string record = std::string("commandline=") + GetCommandLineA() + "\n";
    record += "argc=" + std::to_string(__argc) + "\n";
    for (int i = 0; i < __argc; ++i)
        record += "argv[" + std::to_string(i) + "]=" + __argv[i] + "\n";

    // The process environment block, not the C runtime's copy: an empty value
    // and a missing variable must be told apart.
    const char* names = getenv("ECHOARGS_NAMES");
    std::string list = names ? names : "";
    size_t start = 0;
    while (start < list.size()) {
        size_t end = list.find(';', start);
        if (end == std::string::npos) end = list.size();
        std::string name = list.substr(start, end - start);
        start = end + 1;
        if (name.empty()) continue;
        char value[32768];
        SetLastError(0);
        DWORD length = GetEnvironmentVariableA(name.c_str(), value, sizeof value);
        if (length == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND)
            record += "env " + name + " absent\n";
        else
            record += "env " + name + "=" + std::string(value, length < sizeof value ? length : 0) + "\n";
    }

    FILE* out = fopen(outputPath, "wb");
    if (!out) return 1;
    fwrite(record.data(), 1, record.size(), out);
    fclose(out);
    return 0;
}
