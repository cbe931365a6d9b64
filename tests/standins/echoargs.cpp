// Stand-in for any program that the launcher starts: it records what it was
// started with, so that a test can check what a child really sees.
//
// It appends one record to the file named by the environment variable
// PND_ECHOARGS_FILE, or to "echoargs.out" in its current directory when that
// variable is unset:
//
//   argc=<number of arguments>
//   arg=<argv[0]>
//   arg=<argv[1]>              (one line per argument, bytes as received)
//   CLASSPATH=<value>          or "CLASSPATH unset" when the variable is absent
//   <NAME>=<value>             for each name listed, comma-separated, in
//                              PND_ECHOARGS_VARS ("<NAME> unset" when absent)
//   end
//
// It then exits with the status given in PND_ECHOARGS_EXIT (default 0), so a
// test can check that a failing program is still a started program.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

static void recordVariable(FILE* out, const std::string& name) {
    const char* value = getenv(name.c_str());
    if (value)
        fprintf(out, "%s=%s\n", name.c_str(), value);
    else
        fprintf(out, "%s unset\n", name.c_str());
}

int main(int argc, char** argv) {
    const char* file = getenv("PND_ECHOARGS_FILE");
    FILE* out = fopen(file && *file ? file : "echoargs.out", "ab");
    if (!out) return 3;
    fprintf(out, "argc=%d\n", argc);
    for (int i = 0; i < argc; ++i) fprintf(out, "arg=%s\n", argv[i]);
    recordVariable(out, "CLASSPATH");
    if (const char* names = getenv("PND_ECHOARGS_VARS")) {
        std::string list = names;
        size_t start = 0;
        while (start <= list.size()) {
            size_t comma = list.find(',', start);
            if (comma == std::string::npos) comma = list.size();
            if (comma > start) recordVariable(out, list.substr(start, comma - start));
            start = comma + 1;
        }
    }
    fprintf(out, "end\n");
    fclose(out);
    const char* status = getenv("PND_ECHOARGS_EXIT");
    return status ? atoi(status) : 0;
}
