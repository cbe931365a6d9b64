// pndpack: packs an installation set into one Windows program for a vendor.
// The packed file is the stub program (pndstub.exe) followed by the set's
// files in one LZMA stream (SetArchive.h) and the trailer that lets the stub
// find it (see SetPayload.h). The set is checked first, as pndcheck checks it.
#pragma once

namespace pnd {

// The program's exit statuses.
enum PackStatus {
    PackDone = 0,
    // The set has errors, a name cannot be unpacked, a file cannot be read or
    // written.
    PackFailed = 2,
    PackUsage = 3,   // an unknown option, or not two paths
};

// The program: "pndpack [--programs DIRECTORY] SET_DIRECTORY OUTPUT.exe".
int runPack(int argc, char** argv);

}  // namespace pnd
