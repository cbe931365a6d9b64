/*
 * Swaps one environment variable for the lifetime of an object. The constructor saves the present
 * value through current() before put() overwrites it, and the destructor puts it back, or removes
 * the variable if there was none. Objects for the same name must end in reverse order of their
 * making, as nested scopes do.
 */
#include "support/Environment.h"

#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
#endif

namespace pnd {
namespace testing {

namespace {

bool current(const std::string& name, std::string* value) {
#ifdef _WIN32
    char buffer[32768];
    // A length of 0 can mean an empty value or no variable; the cleared error code tells them
    // apart.
    SetLastError(0);
    DWORD length = GetEnvironmentVariableA(name.c_str(), buffer, sizeof buffer);
    if (length == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return false;
    value->assign(buffer, length < sizeof buffer ? length : 0);
    return true;
#else
    const char* found = getenv(name.c_str());
    if (found) *value = found;
    return found != nullptr;
#endif
}

void put(const std::string& name, const std::string* value) {
#ifdef _WIN32
    // The C runtime removes a variable given an empty value.
    _putenv_s(name.c_str(), value ? value->c_str() : "");
    // Comes second, so that an empty value still exists in the process block after the runtime's
    // call has removed the variable.
    SetEnvironmentVariableA(name.c_str(), value ? value->c_str() : NULL);
#else
    if (value)
        setenv(name.c_str(), value->c_str(), 1);
    else
        unsetenv(name.c_str());
#endif
}

}  // namespace

ScopedVariable::ScopedVariable(const std::string& name, const std::string& value)
    : ScopedVariable(name, &value) {}

ScopedVariable::ScopedVariable(const std::string& name, const std::string* value) : name_(name) {
    had_ = current(name, &former_);
    put(name, value);
}

ScopedVariable::~ScopedVariable() { put(name_, had_ ? &former_ : nullptr); }

}  // namespace testing
}  // namespace pnd
