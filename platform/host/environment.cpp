// The environment on POSIX. "NAME=" removes the variable, as _putenv does on
// Windows, so that a child finds it absent rather than empty.
#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include "platform/platform.h"

namespace pnd {
namespace platform {

const char* getEnvironment(const char* name) { return name ? getenv(name) : NULL; }

bool putEnvironment(const char* assignment) {
    const char* equals = assignment ? strchr(assignment, '=') : NULL;
    if (!equals || equals == assignment) {
        errno = EINVAL;
        return false;
    }
    size_t nameLength = (size_t)(equals - assignment);
    char* name = (char*)malloc(nameLength + 1);
    if (!name) return false;
    memcpy(name, assignment, nameLength);
    name[nameLength] = '\0';
    int result = equals[1] == '\0' ? unsetenv(name) : setenv(name, equals + 1, 1);
    free(name);
    return result == 0;
}

}  // namespace platform
}  // namespace pnd
