#include "pack/BrandedStub.h"

#include <stdio.h>

#include "base/Text.h"
#include "pack/SetPayload.h"
#include "platform/platform.h"

namespace pnd {

namespace {

// The larger files are no stub and no icon.
const long LargestRead = 64L * 1024 * 1024;

bool readAt(void* file, uint32_t offset, void* out, uint32_t size) {
    FILE* stream = static_cast<FILE*>(file);
    return fseek(stream, (long)offset, SEEK_SET) == 0 && fread(out, 1, size, stream) == size;
}

// The first `length` bytes of `path` (all with -1).
bool readWhole(FILE* file, long length, Buffer& out) {
    if (length < 0) {
        if (fseek(file, 0, SEEK_END) != 0 || (length = ftell(file)) < 0) return false;
    }
    if (length > LargestRead || fseek(file, 0, SEEK_SET) != 0) return false;
    char chunk[8192];
    out.clear();
    for (long left = length; left > 0;) {
        size_t want = left < (long)sizeof chunk ? (size_t)left : sizeof chunk;
        if (fread(chunk, 1, want, file) != want || !out.append(chunk, want)) return false;
        left -= (long)want;
    }
    return true;
}

bool fail(char* error, size_t capacity, const char* format, const char* path) {
    formatText(error, capacity, format, path);
    return false;
}

}  // namespace

bool writeBrandedStub(const char* stub, const Branding& branding, const char* beside, char* path,
                      size_t pathCapacity, char* error, size_t errorCapacity) {
    Buffer program, icon, branded;
    {
        platform::File file(platform::openBinaryFile(stub, "rb"));
        long size = file && fseek(file, 0, SEEK_END) == 0 ? ftell(file) : -1;
        uint32_t length = 0, securityEntry = 0;
        if (size <= 0 || size > LargestRead ||
            !unsignedProgram(readAt, file, (uint32_t)size, &length, &securityEntry) ||
            !readWhole(file, (long)length, program))
            return fail(error, errorCapacity, "cannot read %s as a Windows program", stub);
        // Without the signature, as the packer takes the stub.
        for (uint32_t i = 0; securityEntry && i < 8; ++i) program.buffer()[securityEntry + i] = 0;
    }
    if (branding.iconFile) {
        platform::File file(platform::openBinaryFile(branding.iconFile, "rb"));
        if (!file || !readWhole(file, -1, icon))
            return fail(error, errorCapacity, "cannot read the icon %s", branding.iconFile);
    }
    char reason[400];
    if (!brandProgram(program, branding, icon, branded, reason, sizeof reason)) {
        formatText(error, errorCapacity, "cannot brand %s: %s", stub, reason);
        return false;
    }
    FILE* out = platform::createFileBeside(beside, path, pathCapacity);
    if (!out) return fail(error, errorCapacity, "cannot create a file beside %s", beside);
    bool written = fwrite(branded.c_str(), 1, branded.size(), out) == branded.size();
    if (fclose(out) != 0 || !written) {
        platform::deleteFile(path);
        path[0] = '\0';
        return fail(error, errorCapacity, "cannot write a file beside %s", beside);
    }
    return true;
}

}  // namespace pnd
