// A vendor's brand on the stub of a packed set: the product's name, version
// and company in the program's version resource, and the product's icon as
// the program's icon, which Explorer, the download bar and the file's
// properties show. The stub's own resources (the status dialog with its
// icon, the manifest) stay as they are.
//
// The work is done on the stub's bytes alone, the same on every platform: the
// branded stub is the same bytes wherever it is made. The resources are
// read, changed and written anew into a section of their own at the end of
// the image; the old resource section stays unused.
#pragma once

#include <stddef.h>

#include "base/Buffer.h"

namespace pnd {

struct Branding {
    const char* productName = nullptr;
    const char* productVersion = nullptr;  // 1 to 4 numbers, such as "2.1" or "2.1.0.7"
    const char* company = nullptr;
    const char* iconFile = nullptr;    // an .ico file
    const char* originalName = nullptr;  // the packed file's name, such as "setup.exe"

    bool versionGiven() const { return productName || productVersion || company; }
    bool any() const { return versionGiven() || iconFile; }
};

// Checks the texts of a branding; false with the reason in `error`.
bool brandingValid(const Branding& branding, char* error, size_t capacity);

// The stub `program` (a PE image without a signature) with the branding:
// `icon` holds the .ico file's bytes (empty without an icon). False, with the
// reason in `error`, for a program or an icon that cannot be read as one.
bool brandProgram(const Buffer& program, const Branding& branding, const Buffer& icon,
                  Buffer& out, char* error, size_t capacity);

}  // namespace pnd
