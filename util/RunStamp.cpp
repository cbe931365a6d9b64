/*
 * Writes a file's identity as fixed-width hex, so equal stamps are equal strings; a failure at any
 * step leaves `out` empty.
 */
#include "util/RunStamp.h"

#include "platform/platform.h"
#include "util/FileHelpers.h"

namespace pnd {

namespace {

bool appendHex(StampText& out, unsigned long long value) {
    // Printed in halves because unsigned long may have only 32 bits: 0x1A2B3C4D5 gives
    // "00000001a2b3c4d5".
    return out.appendFormat("%08lx%08lx", (unsigned long)(value >> 32),
                            (unsigned long)(value & 0xFFFFFFFFul));
}

}  // namespace

bool fileStampText(const char* path, StampText& out) {
    out.clear();
    platform::FileStamp stamp;
    if (!platform::fileStamp(path, &stamp)) return false;
    // Three 16-digit numbers and two dashes take 50 characters of StampText's 64.
    bool fit = appendHex(out, stamp.volume) && out.append('-') && appendHex(out, stamp.index) &&
               out.append('-') && appendHex(out, stamp.writeTime);
    if (!fit) out.clear();
    return fit;
}

bool controlFileStamp(StampText& out) {
    PathText path;
    if (!workingFilePath(ControlFileName, path)) {
        out.clear();
        return false;
    }
    return fileStampText(path.c_str(), out);
}

}  // namespace pnd
