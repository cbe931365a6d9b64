// Test support: an environment variable of this process as a case wants it,
// put back as it was when the case ends. Under Wine both the C runtime's copy
// (getenv) and the process block (what CreateProcess hands to children) are set.
#pragma once

#include <string>

namespace pnd {
namespace testing {

class ScopedVariable {
public:
    // Sets `name` to `value`.
    ScopedVariable(const std::string& name, const std::string& value);
    // Sets `name` to *value, or removes it when value is null.
    ScopedVariable(const std::string& name, const std::string* value);
    ~ScopedVariable();
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    std::string name_;
    bool had_ = false;
    std::string former_;
};

}  // namespace testing
}  // namespace pnd
