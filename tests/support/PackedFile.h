// Test support: packed sets made as pndpack makes them, from a cabinet that
// the platform writes, so that a test can give the stub names and damage no
// packer would make.
#pragma once

#include <string>
#include <vector>

namespace pnd {
namespace testing {

struct CabinetEntry {
    std::string name;  // as stored: relative, with backslashes, or whatever a case needs
    std::string bytes;
};

// The bytes of a cabinet of `entries`, written through files in `directory`;
// empty (with a test failure) when it cannot be written.
std::string cabinetOf(const std::string& directory, const std::vector<CabinetEntry>& entries);

// The program `stub` with `cabinet` appended, padded and closed by the
// trailer that names it.
std::string packedFile(const std::string& stub, const std::string& cabinet);

}  // namespace testing
}  // namespace pnd
