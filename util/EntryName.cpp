/*
 * Judges a backslash-separated name by its spelling alone, without looking at the disk.
 * entryNameFault checks the length, then the characters, then walks the elements, passing them as
 * begin/end pairs to isPlainElement and then isDeviceElement. No state is kept between calls.
 */
#include "util/EntryName.h"

#include <string.h>

#include "base/Text.h"

namespace pnd {

namespace {

bool isPlainElement(const char* begin, const char* end) {
    size_t length = (size_t)(end - begin);
    if (length == 0) return false;
    if ((length == 1 && begin[0] == '.') || (length == 2 && begin[0] == '.' && begin[1] == '.'))
        return false;
    // The empty element has returned by now, so end[-1] lies inside it.
    return end[-1] != '.' && end[-1] != ' ';
}

char upper(char c) { return c >= 'a' && c <= 'z' ? (char)(c - 'a' + 'A') : c; }

// The word must be given in capitals, since only the text is raised.
bool spells(const char* begin, size_t length, const char* word) {
    if (strlen(word) != length) return false;
    for (size_t i = 0; i < length; ++i)
        if (upper(begin[i]) != word[i]) return false;
    return true;
}

// Windows counts the superscript digits of code page 1252 as digits here.
bool isPortDigit(char c) {
    return (c >= '0' && c <= '9') || c == '\xB9' || c == '\xB2' || c == '\xB3';
}

}  // namespace

bool isDeviceElement(const char* begin, const char* end) {
    const char* dot = (const char*)memchr(begin, '.', (size_t)(end - begin));
    // For "nul .txt" the stem first ends at the dot, then moves back over the blank to leave
    // "nul".
    const char* stem = dot ? dot : end;
    while (stem > begin && stem[-1] == ' ') --stem;
    size_t length = (size_t)(stem - begin);
    static const char* const devices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$"};
    for (const char* device : devices)
        if (spells(begin, length, device)) return true;
    return length == 4 && (spells(begin, 3, "COM") || spells(begin, 3, "LPT")) &&
           isPortDigit(begin[3]);
}

EntryNameFault entryNameFault(const char* name) {
    size_t length = strlen(name);
    if (length == 0) return EntryNameUnsafe;
    if (length > LongestEntryName) return EntryNameTooLong;
    for (const char* c = name; *c; ++c)
        if ((unsigned char)*c < ' ' || strchr(":*?\"<>|/", *c)) return EntryNameUnsafe;
    // Only remembered, because a later element may still be unsafe: "CON\.." gives
    // EntryNameUnsafe, not EntryNameDevice.
    bool device = false;
    for (const char* element = name;;) {
        const char* end = strchr(element, '\\');
        if (!end) end = element + strlen(element);
        if (!isPlainElement(element, end)) return EntryNameUnsafe;
        device = device || isDeviceElement(element, end);
        if (!*end) return device ? EntryNameDevice : EntryNameFine;
        // After a trailing backslash the next element is empty, so "dir\" ends as EntryNameUnsafe.
        element = end + 1;
    }
}

bool isRunLeftover(const char* name) {
    return equalsIgnoreCase(name, "startdir.txt") || equalsIgnoreCase(name, "__cleanup.exe") ||
           startsWithIgnoreCase(name, "__pnd");
}

}  // namespace pnd
