// Stand-in JVM self-extractor: lays a JVM tree into its current directory,
// as the real self-extractor does, so that the launcher can find, register
// and prove what it installed.
//
//   <cwd>[\<PND_FAKEEXTRACTOR_HOME>]\bin\java.exe, javaw.exe, jre.exe, jrew.exe
//        copies of the stand-in JVM: PND_FAKEJVM, or fakejvm(.exe) beside
//        this program
//   ...\bin\fakejvm.version   the version the JVM reports: PND_FAKEJVM_VERSION
//        (1.1.8 when unset)
//   ...\bin\classic\jvm.dll   placeholder that a 1.2 registration names
//   <cwd>\__temp.log          the extractor's leftover, which the launcher
//                             deletes
// When PND_FAKEEXTRACTOR_RECORD names a file, one line is appended to it:
// "cwd <current directory>". When PND_FAKEEXTRACTOR_HOLD names a file, the
// extractor then waits, at most 120 s, while that file exists, as a slow
// extraction would, before it lays the tree. Ends with 0, or 1 when the tree
// could not be laid.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "StandIn.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;


static bool writeText(const fs::path& path, const std::string& text) {
    FILE* f = fopen(path.string().c_str(), "wb");
    if (!f) return false;
    bool ok = fwrite(text.data(), 1, text.size(), f) == text.size();
    return fclose(f) == 0 && ok;
}

int main() {
    std::error_code error;
    fs::path cwd = fs::current_path(error);
    if (const char* record = getenv("PND_FAKEEXTRACTOR_RECORD")) {
        FILE* f = fopen(record, "ab");
        if (f) {
            fprintf(f, "cwd %s\n", cwd.string().c_str());
            fclose(f);
        }
    }

    if (const char* hold = getenv("PND_FAKEEXTRACTOR_HOLD")) {
        for (int i = 0; i < 1200 && fs::exists(hold, error); ++i) {
#ifdef _WIN32
            Sleep(100);
#else
            usleep(100000);
#endif
        }
    }

    fs::path jvm;
    if (const char* given = getenv("PND_FAKEJVM")) {
        jvm = given;
    } else {
#ifdef _WIN32
        jvm = ownDirectory() / "fakejvm.exe";
#else
        jvm = ownDirectory() / "fakejvm";
#endif
    }
    const char* version = getenv("PND_FAKEJVM_VERSION");

    fs::path home = cwd;
    if (const char* sub = getenv("PND_FAKEEXTRACTOR_HOME")) home /= sub;
    fs::path bin = home / "bin";
    bool ok = fs::create_directories(bin / "classic", error) || fs::is_directory(bin / "classic");
    // The launcher names the programs as on Windows, on the host build too.
    const char* names[] = {"java.exe", "javaw.exe", "jre.exe", "jrew.exe"};
    for (const char* name : names)
        ok = fs::copy_file(jvm, bin / name, fs::copy_options::overwrite_existing, error) && ok;
    ok = writeText(bin / "fakejvm.version", std::string(version ? version : "1.1.8") + "\n") && ok;
    ok = writeText(bin / "classic" / "jvm.dll", "placeholder\n") && ok;
    ok = writeText(cwd / "__temp.log", "self-extractor log\n") && ok;
    return ok ? 0 : 1;
}
