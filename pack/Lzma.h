// The LZMA SDK's coder (Debian's lzma-dev, public domain), for the packed
// set's container. On Windows its Types.h includes windows.h for the types
// of the SDK's threads alone, which the container leaves out: the
// declarations are read as the host reads them, and the same on both builds.
#pragma once

#pragma push_macro("_WIN32")
#undef _WIN32
#include <LzmaDec.h>
#include <LzmaEnc.h>
#pragma pop_macro("_WIN32")

#include <stdlib.h>

namespace pnd {

// The coder's memory comes from the C runtime's heap.
inline void* lzmaAllocate(void*, size_t size) { return malloc(size); }
inline void lzmaRelease(void*, void* address) { free(address); }

}  // namespace pnd
