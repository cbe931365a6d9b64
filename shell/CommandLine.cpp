#include <cstring>

#include "shell/Launcher.h"

namespace pnd {

namespace {

bool wordContains(const char* begin, const char* end, const char* needle) {
    size_t length = strlen(needle);
    for (const char* p = begin; p + length <= end; ++p)
        if (memcmp(p, needle, length) == 0) return true;
    return false;
}

char* findQuote(char* begin, char* end) {
    for (char* p = begin; p < end; ++p)
        if (*p == '"') return p;
    return nullptr;
}

// Where the destination stands while the words go by.
enum DestinationState { NotStarted, InQuotes, Complete };

// Before quiet mode, any word containing "-q" selects it, as the quiet scan
// of the user-interface side has it. Once it is set, a word is the
// destination's, whatever it contains ("C:\Apps\my-quiz", "pre-qualified"
// inside quotes); only the switch itself, repeated before the destination,
// is still taken as the switch. Both sides thus agree on quiet mode.
bool selectsQuietMode(const char* begin, const char* end, bool quiet, DestinationState state) {
    if (!quiet) return wordContains(begin, end, "-q");
    return state == NotStarted && end - begin == 2 && begin[0] == '-' && begin[1] == 'q';
}

// Adds one word after "-q" to the destination gathered in text[0, length).
void takeDestinationWord(char* text, size_t& length, char* begin, char* end,
                         DestinationState& state) {
    if (state == NotStarted) {
        char* quote = findQuote(begin, end);
        if (quote) {
            begin = quote + 1;
            state = InQuotes;
            char* closing = findQuote(begin, end);
            if (closing) {
                end = closing;
                state = Complete;
            }
        } else if (begin != end) {
            state = Complete;
        }
        // An empty word before the destination is a second blank between
        // "-q" and it: skipped.
        memmove(text, begin, (size_t)(end - begin));
        length = (size_t)(end - begin);
    } else if (state == InQuotes) {
        char* closing = findQuote(begin, end);
        if (closing) {
            end = closing;
            state = Complete;
        }
        // An empty word inside quotes stands for one more blank.
        text[length++] = ' ';
        memmove(text + length, begin, (size_t)(end - begin));
        length += (size_t)(end - begin);
    }
    // Words after a complete destination are ignored.
}

}  // namespace

bool scanQuietMode(const char* commandLine) {
    const char* word = commandLine;
    for (;;) {
        const char* blank = strchr(word, ' ');
        // The last word is never tested: "-q" needs a word after it.
        if (!blank) return false;
        if (wordContains(word, blank, "-q")) return true;
        word = blank + 1;
    }
}

ParsedCommandLine parseCommandLine(char* commandLine) {
    // The destination is gathered at the front of the text. Each word taken
    // moves left by at least what was dropped before it (the blank before it
    // pays for the blank put in front of it), so writing never overtakes
    // reading, and the destination can be as long as the command line.
    char* text = commandLine;
    size_t length = 0;
    bool quiet = false;
    DestinationState state = NotStarted;

    char* word = text;
    for (;;) {
        char* blank = strchr(word, ' ');
        bool last = blank == nullptr;
        char* end = last ? word + strlen(word) : blank;
        if (!last && selectsQuietMode(word, end, quiet, state))
            quiet = true;
        else if (quiet && !(last && word == end))
            takeDestinationWord(text, length, word, end, state);
        if (last) break;
        word = blank + 1;
    }
    text[length] = '\0';

    ParsedCommandLine parsed;
    parsed.quiet = quiet;
    parsed.destination = text;
    return parsed;
}

}  // namespace pnd
