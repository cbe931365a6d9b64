// Message boxes on the host. With PND_HOST_BOXES set, every box is appended to
// that file and counts as dismissed at once; otherwise it goes to stderr.
// One record per box, unambiguous although texts hold line breaks:
//   caption=<caption>\n
//   style=MB_OK|MB_ICONERROR\n        (MB_ICONWARNING; "|MB_SYSTEMMODAL" added)
//   text-length=<decimal byte count>\n
//   <exactly that many bytes of text>\n
#include <stdlib.h>
#include <string.h>

#include <cstdio>
#include <string>

#include "platform/platform.h"

namespace pnd {
namespace platform {

void showMessageBox(const char* caption, const char* shownText, BoxIcon icon,
                    BoxModality modality, const char* tail, unsigned) {
    // MessageBoxA shows "Error" for a missing caption.
    if (!caption) caption = "Error";
    // The bytes, as the ANSI call of the 95/98 family shows them.
    std::string joined = std::string(shownText ? shownText : "") + (tail ? tail : "");
    const char* text = joined.c_str();
    const char* boxes = getenv("PND_HOST_BOXES");
    FILE* out = boxes && *boxes ? fopen(boxes, "ab") : NULL;
    FILE* target = out ? out : stderr;
    fprintf(target, "caption=%s\nstyle=MB_OK|%s%s\ntext-length=%lu\n", caption,
            icon == BoxIconError     ? "MB_ICONERROR"
            : icon == BoxIconWarning ? "MB_ICONWARNING"
                                     : "MB_ICONINFORMATION",
            modality == BoxSystemModal ? "|MB_SYSTEMMODAL" : "", (unsigned long)strlen(text));
    fwrite(text, 1, strlen(text), target);
    fputc('\n', target);
    if (out)
        fclose(out);
    else
        fflush(stderr);
}

bool userCanSeeWindows() { return true; }

}  // namespace platform
}  // namespace pnd
