// Whether a name of the packed set's cabinet may be unpacked: it must stay
// inside the new directory and name there what it spells.
#pragma once

namespace pnd {

// A relative path of plain elements, separated by backslashes: no drive, no
// leading separator, no "." or "..", no empty element, none ending in a dot
// or blank (Windows drops those), no stream (':'), wildcard, quote, angle
// bracket, bar, forward slash or control character, at most 200 characters
// (so that the unpacking directory and the name fit a path).
bool isSafeEntryName(const char* name);

}  // namespace pnd
