// Whether a name of the packed set may be unpacked: it must stay
// inside the new directory and name there what it spells.
#pragma once

namespace pnd {

enum EntryNameFault {
    EntryNameFine,
    EntryNameUnsafe,   // would leave the directory or name another file than it spells
    EntryNameDevice,   // an element names a device (CON, NUL, COM1.log ...)
    EntryNameTooLong,  // longer than LongestEntryName
};

// Longest name of a set's file, so that the unpacking directory and the name
// fit a path.
const unsigned LongestEntryName = 200;

// A relative path of plain elements, separated by backslashes: no drive, no
// leading separator, no "." or "..", no empty element, none ending in a dot
// or blank (Windows drops those), no stream (':'), wildcard, quote, angle
// bracket, bar, forward slash or control character, no element that Windows
// takes for a device, at most LongestEntryName characters.
EntryNameFault entryNameFault(const char* name);
inline bool isSafeEntryName(const char* name) { return entryNameFault(name) == EntryNameFine; }

// Windows opens a device, not a file, for an element whose part before the
// first dot (blanks at its end dropped) is CON, PRN, AUX, NUL, CONIN$,
// CONOUT$, CLOCK$, or COM or LPT with a digit, in any case.
bool isDeviceElement(const char* begin, const char* end);

// What a run of the launcher leaves in its directory and a set never needs:
// startdir.txt, __cleanup.exe and the __pnd markers (any case).
bool isRunLeftover(const char* name);

}  // namespace pnd
