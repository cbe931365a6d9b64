// META-INF\MANIFEST.MF of the installation set, whose "Name: " lines the
// completion deletes. A name that leaves the working directory must be
// refused: a file beside the scratch directory proves that none was deleted.
#include "FuzzSupport.h"
#include "run/Installation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace fs = std::filesystem;
    static const fs::path outside = [] {
        fs::path dir = pnd::fuzzing::scratch().parent_path() /
                       (pnd::fuzzing::scratch().filename().string() + "-outside");
        fs::create_directories(dir);
        FILE* file = fopen((dir / "keep.txt").c_str(), "wb");
        if (file) fclose(file);
        atexit([] {
            std::error_code ignored;
            fs::remove_all(fs::path(pnd::fuzzing::scratch().string() + "-outside"), ignored);
        });
        return dir;
    }();
    pnd::fuzzing::resetScratch();
    fs::create_directories(pnd::fuzzing::scratch() / "META-INF");
    pnd::fuzzing::writeBytes("META-INF/MANIFEST.MF", data, size);
    pnd::fuzzing::writeBytes("jinstall.sem", nullptr, 0);
    {
        pnd::Installation installation;
        installation.removeInstallationFiles(size % 2 == 0);
    }
    if (!fs::exists(outside / "keep.txt")) abort();
    return 0;
}
