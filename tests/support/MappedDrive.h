// Test support under Wine: a second drive letter for a directory, as `subst`
// or a mapped network drive gives one on Windows, for as long as the object
// lives. Wine takes its drive letters from the symbolic links in the
// prefix's dosdevices directory, so the letter is such a link.
#pragma once

#include <string>

namespace pnd {
namespace testing {

class MappedDrive {
public:
    // `directory` in the launcher's form.
    explicit MappedDrive(const std::string& directory);
    ~MappedDrive();
    MappedDrive(const MappedDrive&) = delete;
    MappedDrive& operator=(const MappedDrive&) = delete;

    // "P:", or empty when no letter could be mapped (not under Wine, or no
    // free letter).
    const std::string& drive() const { return drive_; }

private:
    std::string drive_;
    std::string link_;  // the Unix path of the link
};

}  // namespace testing
}  // namespace pnd
