// Reads a text value of the registry into a path text.
#pragma once

#include "base/Text.h"
#include "platform/platform.h"

namespace pnd {

// What becomes of a value longer than the text can hold.
enum LongRegistryValue {
    LongValueIsEmpty,       // the registration reads it as missing
    LongValueKeepsItsStart  // the lookup keeps its first 259 characters
};

// The value, or the empty text when it is missing.
void readRegistryText(platform::RegistryKey* key, const char* name, PathText& out,
                      LongRegistryValue rule);

}  // namespace pnd
