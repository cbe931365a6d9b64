// The stub with a vendor's brand, as a file of its own for the packer.
#pragma once

#include <stddef.h>

#include "pack/Branding.h"

namespace pnd {

// Reads the stub `stub` (without its signature, if it has one) and the
// branding's icon file, brands the stub and writes it into a new file beside
// `beside`, whose path goes to `path`. False with the reason in `error`.
bool writeBrandedStub(const char* stub, const Branding& branding, const char* beside, char* path,
                      size_t pathCapacity, char* error, size_t errorCapacity);

}  // namespace pnd
