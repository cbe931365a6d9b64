/*
 * Checks a name in two passes, first its length and characters as a whole, then each element
 * between backslashes, and accepts it only when every check holds.
 */
#include "pack/EntryName.h"

#include <string.h>

namespace pnd {

namespace {

const size_t LongestEntryName = 200;

bool isPlainElement(const char* begin, const char* end) {
    size_t length = (size_t)(end - begin);
    if (length == 0) return false;
    if ((length == 1 && begin[0] == '.') || (length == 2 && begin[0] == '.' && begin[1] == '.'))
        return false;
    return end[-1] != '.' && end[-1] != ' ';
}

}  // namespace

bool isSafeEntryName(const char* name) {
    size_t length = strlen(name);
    if (length == 0 || length > LongestEntryName) return false;
    for (const char* c = name; *c; ++c)
        if ((unsigned char)*c < ' ' || strchr(":*?\"<>|/", *c)) return false;
    for (const char* element = name;;) {
        const char* end = strchr(element, '\\');
        // The last element ends at the terminating zero, so a name that ends in a backslash has an
        // empty last element and is refused.
        if (!end) end = element + strlen(element);
        if (!isPlainElement(element, end)) return false;
        if (!*end) return true;
        element = end + 1;
    }
}

}  // namespace pnd
