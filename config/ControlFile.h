// Reads the control file pnd.control of the installation set into a
// Configuration, and fills the defaults. One object per load.
#pragma once

#include <cstddef>
#include <cstdio>

#include "config/Configuration.h"
#include "core/Component.h"
#include "base/Text.h"

namespace pnd {

// What the reader met on one piece of a line. The launcher reads without an
// observer; a program that checks an installation set passes one, so that it
// judges the file by exactly the rules the launcher reads it by.
struct KeyLineEvent {
    int line;            // of the rewritten file, from 1
    bool continuation;   // a further piece of a line longer than one piece
    bool endsLine;       // the piece ends its line
    const char* text;    // the piece without its line end
    int key;             // index of the key the piece begins with, or -1
    bool counted;        // read into its member: within the key line limit
    size_t valueLength;  // of the value as the piece gives it
    size_t kept;         // of the value the member holds
};

struct ControlFileObserver {
    void* context;
    void (*keyLine)(void* context, const KeyLineEvent& event);
    // A CR the rewrite drops (the C runtime's text mode passed it on: one
    // that no LF follows). `line` counts the LFs before it, from 1.
    void (*carriageReturn)(void* context, int line);
};

// The keys, in the order the reader tries them.
size_t controlFileKeyCount();
const char* controlFileKeyName(size_t index);
// The number of characters the reader takes of a line at a time, and the
// number of key lines it reads.
int controlFileLinePiece();
int controlFileKeyLineLimit();

// The rewrite's copy of a file opened in text mode: every CR dropped. False
// when it could not be written whole.
bool copyWithoutCarriageReturns(FILE* source, FILE* converted, const ControlFileObserver* observer);
// Reads the key lines of a rewritten control file into the members, every
// member emptied first; a null file leaves them empty. With an observer the
// lines after the limit are read too, only to be reported.
void readControlFileKeys(FILE* file, Configuration& configuration,
                         const ControlFileObserver* observer);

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
