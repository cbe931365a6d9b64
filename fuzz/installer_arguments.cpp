// loaderClasspath and the argument texts of the installer launch, as the
// control file and the command line give them: NUL-separated fields for the
// loader class path, the JVM program, the extra parameters, the class-path
// switch, the Java command and the destination. The JVM program is kept to a
// name in a directory of the scratch directory that does not exist, so the
// start always fails as for a missing program and nothing outside runs.
#include "FuzzSupport.h"
#include "launch/InstallerLaunch.h"
#include "base/Buffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    pnd::fuzzing::scratch();
    pnd::fuzzing::Fields<6> fields(data, size);
    bool oldCommand = size % 2 == 1;
    bool quiet = size % 3 == 0;
    pnd::Component logger;
    pnd::InstallerLaunch launch(logger);
    pnd::Buffer classPath;
    if (!launch.buildClassPath(fields[0], "swingall.jar", oldCommand, classPath)) return 0;
    std::string program = pnd::fuzzing::scratch().string() + "\\nojvm\\";
    for (const char* c = fields[1]; *c; ++c)
        if ((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || *c == ' ') program += *c;
    launch.buildInstallerArguments(program.c_str(), fields[2], fields[3], classPath.c_str(), fields[4],
                                   fields[5], quiet);

    pnd::ArgumentVector words;
    words.addWords(fields[2]);
    if (words.complete()) {
        pnd::Buffer joined;
        pnd::InstallerLaunch::joinArguments(words.elements(), joined);
    }
    return 0;
}
