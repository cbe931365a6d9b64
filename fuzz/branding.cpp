// The packer's branding of a stub: any file as the stub. A stub it brands
// must come out as a program whose resources it reads again, and a stub it
// refuses leaves nothing.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "base/Buffer.h"
#include "pack/Branding.h"

namespace {

// An .ico of one 16x16 image (its bytes are not looked at).
void icon(pnd::Buffer& out) {
    static const unsigned char head[6 + 16] = {0, 0, 1, 0, 1, 0, 16, 16, 0, 0, 1, 0, 4, 0,
                                               8, 0, 0, 0, 22, 0, 0, 0};
    out.append((const char*)head, sizeof head);
    out.append("IMAGEBYT", 8);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    pnd::Buffer program, ico, branded, again;
    program.append((const char*)data, size);
    icon(ico);
    pnd::Branding branding;
    branding.productName = "Acme \xC3\xBC Setup";
    branding.productVersion = "2.1.0.7";
    branding.company = "Acme";
    branding.iconFile = "acme.ico";
    branding.originalName = "setup.exe";
    char error[400] = "";
    if (!pnd::brandProgram(program, branding, ico, branded, error, sizeof error)) {
        if (!error[0]) abort();  // a refusal says why
        return 0;
    }
    if (branded.size() <= size || memcmp(branded.c_str(), data, 2) != 0) abort();
    // Its resources read back; the section table may be full by now.
    if (!pnd::brandProgram(branded, branding, ico, again, error, sizeof error) &&
        !strstr(error, "no room for another section"))
        abort();
    return 0;
}
