// Host settings for one test: environment variables put back afterwards, the
// boxes file and the registry file in the scratch directory.
#pragma once

#include <stdlib.h>

#include <string>
#include <vector>

#include "support/Environment.h"
#include "support/Records.h"
#include "support/Scratch.h"

namespace pnd {
namespace testing {

inline std::string registryText(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out;
}

// A scratch directory with the host's stand-ins for Windows set for one test:
// boxes recorded in boxes.txt, the registry file registry.reg holding
// `registry`, and the version number of Windows XP.
struct HostRunEnvironment {
    explicit HostRunEnvironment(const std::string& registry) { writeFile(registryPath, registry); }

    ScratchDirectory dir;
    std::string boxesPath = dir.file("boxes.txt");
    std::string registryPath = dir.file("registry.reg");
    std::string winver = "0x0A280105";
    ScopedVariable boxes{"PND_HOST_BOXES", &boxesPath};
    ScopedVariable registry{"PND_HOST_REGISTRY", &registryPath};
    ScopedVariable version{"PND_HOST_WINVER", &winver};

    std::vector<BoxRecord> shownBoxes() const { return readBoxes(boxesPath); }
};

const char* const ErrorBoxStyle = "MB_OK|MB_ICONERROR|MB_SYSTEMMODAL";
const char* const ErrorBoxCaption = "Pindora Installer: Error";

}  // namespace testing
}  // namespace pnd
