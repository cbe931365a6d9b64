// The first bytes of one entry of a jar (a zip file), stored or deflated,
// for the checker to read a class file's version without a Java runtime.
// Every length and offset the file gives is checked against the file; what
// is read and inflated stays within fixed bounds whatever the file holds.
#pragma once

#include <stddef.h>

namespace pnd {

enum JarRead { JarEntryRead, JarEntryMissing, JarUnreadable };

// Fills `out` with the first `want` bytes (at most 64) of the entry `name`
// ("com/example/Main.class") of the jar `path`, or with all of a shorter
// entry; *got says how many.
JarRead readJarEntryStart(const char* path, const char* name, unsigned char* out, size_t want,
                          size_t* got);

// The same on a jar's bytes in memory, for tests and the fuzzer.
JarRead readJarEntryStartFromBytes(const unsigned char* bytes, size_t size, const char* name,
                                   unsigned char* out, size_t want, size_t* got);

// Inflates raw deflate data until `want` bytes are out or the input ends;
// *got says how many came out. False for data that is no deflate stream as
// far as it was read.
bool inflateStart(const unsigned char* in, size_t size, unsigned char* out, size_t want,
                  size_t* got);

}  // namespace pnd
