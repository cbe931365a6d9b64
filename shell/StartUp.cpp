#include "shell/StartUp.h"

#include "language/Language.h"

namespace pnd {

unsigned selectWaitText(LongText& text) {
    LongText language;
    detectLanguage(language.buffer());
    language.sync();
    text.set(waitTextFor(language.c_str()));
    return codePageFor(language.c_str());
}

void windowsCommandLine(int argc, char** argv, Buffer& commandLine) {
    for (int i = 1; i < argc; ++i) {
        if (!commandLine.empty()) commandLine.append(' ');
        const char* argument = argv[i];
        // Blanks go until something is appended, so " " and " -q" give "-q".
        if (commandLine.empty())
            while (*argument == ' ') ++argument;
        commandLine.append(argument);
    }
}

void writeWaitText(const char* text) {
    LongText shown;
    for (const char* p = text; *p; ++p) shown.append(*p == '\r' ? '\n' : *p);
    shown.append('\n');
    platform::writeStandardOutput(shown.c_str());
}

}  // namespace pnd
