// Test support: packed sets made as pndpack makes them, from a container
// that the packer's writer writes, so that a test can give the stub names
// and damage no packer would make.
#pragma once

#include <string>
#include <vector>

namespace pnd {
namespace testing {

struct SetEntry {
    std::string name;  // as stored: relative, with backslashes, or whatever a case needs
    std::string bytes;
};

// The bytes of a container of `entries`, written from files in `directory`;
// empty (with a test failure) when it cannot be written.
std::string containerOf(const std::string& directory, const std::vector<SetEntry>& entries);

// The program `stub` with `container` appended, padded and closed by the
// trailer that names it.
std::string packedFile(const std::string& stub, const std::string& container);

}  // namespace testing
}  // namespace pnd
