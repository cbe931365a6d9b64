// Reads the control file pnd.control of the installation set into a
// Configuration, and fills the defaults. One object per load.
#pragma once

#include "config/Configuration.h"
#include "core/Component.h"
#include "base/Text.h"

namespace pnd {

class ControlFile : public Component {
public:
    // pnd.control, of the working directory.
    static const char* const FileName;
    // A value longer than its member is cut to the member's capacity.
    bool load(Configuration& configuration);

    // Rewrites the file in place: CR dropped, LF written as CR LF, nothing
    // kept from the first Ctrl-Z on. A copy that cannot be written whole
    // leaves the file as it was. A file that a killed run left only as its
    // rewritten copy __pnd.control is taken back first.
    bool normalizeLineEndings(const char* fileName);

    // Every member is emptied first; a key the file does not give stays empty.
    bool parseKeys(Configuration& configuration, const char* fileName);

    bool applyDefaults(Configuration& configuration);

private:
    // Logs the message to errors.log, shows it in the error box, gives false.
    bool refuse(const char* message);
    // __pnd.control under the control file's name: renamed, or, when that
    // fails and the name is free, copied and then deleted when the copy is
    // whole. False when the control file is not in place.
    bool putConvertedInPlace(const char* fileName);
};

}  // namespace pnd
