// Host settings for one test: environment variables put back afterwards, the
// boxes file and the registry file in the scratch directory.
#pragma once

#include <stdlib.h>

#include <string>
#include <vector>

#include "support/Scratch.h"

namespace pnd {
namespace testing {

class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const std::string* value) : name_(name) {
        const char* old = getenv(name);
        hadOld_ = old != nullptr;
        if (old) old_ = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~ScopedEnvironment() {
        if (hadOld_)
            setenv(name_, old_.c_str(), 1);
        else
            unsetenv(name_);
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* name_;
    bool hadOld_;
    std::string old_;
};

struct HostBox {
    std::string caption;
    std::string style;
    std::string text;
    bool operator==(const HostBox& o) const {
        return caption == o.caption && style == o.style && text == o.text;
    }
};

// The records that the host layer appended to PND_HOST_BOXES.
inline std::vector<HostBox> readBoxes(const std::string& path) {
    std::string all = readFile(path);
    std::vector<HostBox> boxes;
    size_t at = 0;
    auto line = [&](const std::string& prefix, std::string& out) {
        size_t end = all.find('\n', at);
        if (end == std::string::npos || all.compare(at, prefix.size(), prefix) != 0) return false;
        out = all.substr(at + prefix.size(), end - at - prefix.size());
        at = end + 1;
        return true;
    };
    while (at < all.size()) {
        HostBox box;
        std::string length;
        if (!line("caption=", box.caption) || !line("style=", box.style) ||
            !line("text-length=", length))
            break;
        size_t n = std::stoul(length);
        box.text = all.substr(at, n);
        at += n + 1;
        boxes.push_back(box);
    }
    return boxes;
}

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
    ScopedEnvironment boxes{"PND_HOST_BOXES", &boxesPath};
    ScopedEnvironment registry{"PND_HOST_REGISTRY", &registryPath};
    ScopedEnvironment version{"PND_HOST_WINVER", &winver};

    std::vector<HostBox> shownBoxes() const { return readBoxes(boxesPath); }
};

const char* const ErrorBoxStyle = "MB_OK|MB_ICONERROR|MB_SYSTEMMODAL";
const char* const ErrorBoxCaption = "Pindora Installer: Error";

}  // namespace testing
}  // namespace pnd
