#include "config/ControlFile.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "util/LogNames.h"
#include "util/FileHelpers.h"
#include "util/RunStamp.h"

namespace pnd {

namespace {

const char* const ConvertedName = "__pnd.control";
const char* const ConversionFailed = "Unable to convert line endings for pnd.control";
const char* const DefaultClasspath = ".;install.jar;swingall.jar";
const char* const DefaultVersion = "1.1.8";

// The reader takes a line in pieces of this many characters, so a longer line
// yields further pieces that are examined as lines of their own.
const int LinePiece = 998;
// Reading stops after this many recognized key lines, repeated keys included,
// although there are nineteen keys: installation sets are built for that.
const int KeyLineLimit = 18;

// One member of the configuration, whatever its capacity.
struct KeySlot {
    char* data;
    size_t capacity;
    void* text;
    void (*sync)(void*);
};

// What the reader does with a text of one capacity.
struct TextKind {
    size_t capacity;
    char* (*buffer)(void*);
    void (*sync)(void*);
};

template <size_t N>
char* bufferOf(void* text) {
    return static_cast<Text<N>*>(text)->buffer();
}

template <size_t N>
void syncText(void* text) {
    static_cast<Text<N>*>(text)->sync();
}

template <size_t N>
constexpr TextKind kindOf = {N, &bufferOf<N>, &syncText<N>};

// The kinds of the configuration's texts, by capacity.
const TextKind Kinds[] = {kindOf<VersionText::capacity()>, kindOf<PathText::capacity()>,
                          kindOf<LongText::capacity()>, kindOf<100>};
const size_t KindCount = sizeof Kinds / sizeof Kinds[0];

// The index in Kinds of a capacity; KindCount for one that is not there.
constexpr unsigned char kindIndex(size_t capacity) {
    return capacity == VersionText::capacity() ? 0
           : capacity == PathText::capacity()  ? 1
           : capacity == LongText::capacity()  ? 2
           : capacity == 100                   ? 3
                                               : KindCount;
}

// A key and where its member lies: an offset and a kind's index instead of a
// function a row, so that a row holds one address, not three.
struct KeyRow {
    const char* key;
    unsigned short offset;
    unsigned char kind;
};

#define PND_KEY(key, member)                                                     \
    {                                                                            \
        key, offsetof(Configuration, member),                                    \
            kindIndex(decltype(static_cast<Configuration*>(nullptr)->member)::capacity()) \
    }

// The keys in the order the reader tries them, each with its member.
constexpr KeyRow Keys[] = {
    PND_KEY("jvmRequiredVersion", range.required),
    PND_KEY("jvmMinVersion", range.min),
    PND_KEY("jvmMaxVersion", range.max),
    PND_KEY("jvmVersion", jvmVersion),
    PND_KEY("jvmName", jvmName),
    PND_KEY("jvmCommandName", jvmCommandName),
    PND_KEY("jvmSelfExtractor", jvmSelfExtractor),
    PND_KEY("jvmHomeDir", jvmHomeDir),
    PND_KEY("jvmExtraParameters", jvmExtraParameters),
    PND_KEY("jvmClasspathSwitch", jvmClasspathSwitch),
    PND_KEY("loaderClasspath", loaderClasspath),
    PND_KEY("loaderJavaCommand", loaderJavaCommand),
    PND_KEY("systemSecurityPolicyFilename", systemSecurityPolicyFilename),
    PND_KEY("userSecurityPolicyFilename", userSecurityPolicyFilename),
    PND_KEY("keystoreFilename", keystoreFilename),
    PND_KEY("appletUrl", appletUrl),
    PND_KEY("startGuiCommand", startGuiCommand),
    PND_KEY("checkGuiRunningCommand", checkGuiRunningCommand),
    PND_KEY("searchForJvm", searchForJvm),
};
#undef PND_KEY

constexpr bool everyKindKnown() {
    for (const KeyRow& row : Keys)
        if (row.kind >= KindCount) return false;
    return true;
}
static_assert(everyKindKnown(), "a member's capacity has no kind in Kinds");

KeySlot slotOf(const KeyRow& row, Configuration& configuration) {
    const TextKind& kind = Kinds[row.kind];
    void* text = reinterpret_cast<char*>(&configuration) + row.offset;
    return {kind.buffer(text), kind.capacity, text, kind.sync};
}

const size_t KeyCount = sizeof Keys / sizeof Keys[0];

// Reads the key lines into the members; false when the file cannot be opened.
bool readKeyLines(const char* fileName, Configuration& configuration) {
    platform::File file(platform::openTextFile(fileName, "r"));
    // Without the file the members are emptied all the same, as for a file
    // without keys.
    readControlFileKeys(file, configuration, nullptr);
    return file != nullptr;
}

}  // namespace

size_t controlFileKeyCount() { return KeyCount; }
const char* controlFileKeyName(size_t index) { return Keys[index].key; }
int controlFileLinePiece() { return LinePiece; }
int controlFileKeyLineLimit() { return KeyLineLimit; }

void readControlFileKeys(FILE* file, Configuration& configuration,
                         const ControlFileObserver* observer) {
    KeySlot slots[KeyCount];
    for (size_t i = 0; i < KeyCount; ++i) {
        slots[i] = slotOf(Keys[i], configuration);
        slots[i].data[0] = '\0';
    }
    char line[1000];
    int recognized = 0;
    int lineNumber = 1;
    bool continuation = false;
    for (;;) {
        // A NUL byte ends the piece's text, not the piece: the piece ends
        // where fgets put its terminator, the last NUL above the bytes it
        // did not touch.
        memset(line, '\n', sizeof line);
        if ((recognized >= KeyLineLimit && !observer) || !file ||
            !fgets(line, LinePiece + 1, file))
            break;
        size_t pieceLength = sizeof line - 1;
        while (pieceLength > 0 && line[pieceLength] != '\0') --pieceLength;
        char* end = pieceLength > 0 && line[pieceLength - 1] == '\n' ? line + pieceLength - 1
                                                                      : nullptr;
        if (end) *end = '\0';
        KeyLineEvent event = {lineNumber, continuation, end != nullptr, line, -1, false, 0, 0};
        for (size_t i = 0; i < KeyCount; ++i) {
            if (!startsWith(line, Keys[i].key)) continue;
            size_t keyLength = strlen(Keys[i].key);
            event.key = (int)i;
            if (recognized >= KeyLineLimit) break;
            // One separator character follows the key; a bare key has none.
            const char* value = line[keyLength] ? line + keyLength + 1 : "";
            copyText(slots[i].data, slots[i].capacity, value);
            ++recognized;
            event.counted = true;
            event.valueLength = strlen(value);
            event.kept = strlen(slots[i].data);
            break;
        }
        if (observer && observer->keyLine) observer->keyLine(observer->context, event);
        continuation = end == nullptr;
        if (end) ++lineNumber;
    }
    for (size_t i = 0; i < KeyCount; ++i) slots[i].sync(slots[i].text);
}

bool copyWithoutCarriageReturns(FILE* source, FILE* converted,
                                const ControlFileObserver* observer) {
    int c;
    int line = 1;
    bool whole = true;
    while (whole && (c = fgetc(source)) != EOF) {
        if (c == '\r') {
            if (observer && observer->carriageReturn)
                observer->carriageReturn(observer->context, line);
            continue;
        }
        if (c == '\n') ++line;
        if (fputc(c, converted) == EOF) whole = false;
    }
    return whole && !ferror(source);
}

const char* const ControlFile::FileName = ControlFileName;

bool ControlFile::load(Configuration& configuration) {
    if (!normalizeLineEndings(FileName)) return false;
    if (!parseKeys(configuration, FileName)) return false;

    const VersionRange& range = configuration.range;
    const char* command = configuration.jvmCommandName.c_str();
    LongText message;
    if (!range.required.empty())
        message.format("Searching for %s %s", command, range.required.c_str());
    else
        message.format("Searching for %s %s through %s", command, range.min.c_str(),
                       range.max.c_str());
    trace(message.c_str());
    return true;
}

bool ControlFile::refuse(const char* message) {
    appendLog(logs::Errors, message);
    showError(message);
    return false;
}

bool ControlFile::putConvertedInPlace(const char* fileName) {
    if (platform::renameFile(ConvertedName, fileName)) return true;
    if (platform::fileExists(fileName)) return false;
    // Another program holds the converted copy, so it cannot take the
    // control file's name: its text goes back under that name, and the copy
    // goes only once that is on the disk.
    if (!copyFileDurably(ConvertedName, fileName)) return false;
    platform::deleteFile(ConvertedName);
    return true;
}

bool ControlFile::normalizeLineEndings(const char* fileName) {
    // The copy is deleted or renamed only after it was written whole, so a
    // copy without the control file is the control file of a run that was
    // killed between the delete and the rename below, or whose copy back
    // failed: it is taken back first.
    if (!platform::fileExists(fileName) && platform::fileExists(ConvertedName) &&
        putConvertedInPlace(fileName))
        traceValue("restored from __pnd.control:", fileName);
    platform::File source(platform::openTextFile(fileName, "r"));
    if (!source) return refuse("Unable to open pnd.control");
    platform::File converted(platform::openTextFile(ConvertedName, "w"));
    if (!converted) return refuse(ConversionFailed);
    bool whole = copyWithoutCarriageReturns(source, converted, nullptr);
    // Both are closed before the files are deleted or renamed.
    source.close();
    if (!converted.close()) whole = false;
    if (!whole) {
        // A copy cut short (a full disk, a read error) must not replace the
        // control file: the file stays as it was, as when no copy could be made.
        platform::deleteFile(ConvertedName);
        return refuse(ConversionFailed);
    }
    // Only a copy that is on the disk may take the control file's place: after
    // a power cut, one that was still in the cache would come back empty.
    if (!platform::flushFileToDisk(ConvertedName)) {
        platform::deleteFile(ConvertedName);
        trace("pnd.control read as it is: its rewritten copy could not be flushed");
        return true;
    }
    platform::passedStep("control-copied");
    platform::deleteFile(fileName);
    platform::passedStep("control-deleted");
    putConvertedInPlace(fileName);
    return true;
}

bool ControlFile::parseKeys(Configuration& configuration, const char* fileName) {
    if (!readKeyLines(fileName, configuration)) {
        logErrorValue("Unable to open file", fileName);
        showError("Unable to open control file");
        return false;
    }
    return applyDefaults(configuration);
}

bool ControlFile::applyDefaults(Configuration& c) {
    VersionText& jvmRequiredVersion = c.range.required;
    PathText& jvmCommandName = c.jvmCommandName;
    if (c.loaderClasspath.empty()) c.loaderClasspath.set(DefaultClasspath);
    if (jvmRequiredVersion.empty() && c.range.min.empty()) {
        jvmRequiredVersion.set(c.jvmVersion.c_str());
        if (jvmRequiredVersion.empty()) jvmRequiredVersion.set(DefaultVersion);
    }
    if (c.jvmVersion.empty()) c.jvmVersion.set(jvmRequiredVersion.c_str());
    if (c.jvmName.empty()) c.jvmName.set("JRE");
    if (jvmCommandName.empty()) jvmCommandName.set("jre.exe");

    PathText command(jvmCommandName.c_str());
    lowerAsciiInPlace(command.buffer());
    command.sync();
    if (command.find(".exe") < 0 && command.find(".bat") < 0 && command.find(".com") < 0) {
        long dot = command.find(".");
        if (dot >= 0) command.cut((size_t)dot);
        // A name that fills the text gives up its last characters to the
        // extension rather than losing the extension.
        command.cut(command.capacity() - 1 - strlen(".exe"));
        command.append(".exe");
    }

    bool windowless = !platform::fileExists(logs::Install) || platform::fileExists("jinstall.sem");
    if (windowless) {
        if (command.startsWith("jre.exe"))
            command.set("jrew.exe");
        else if (command.startsWith("java.exe"))
            command.set("javaw.exe");
    }
    jvmCommandName.set(command.c_str());
    return true;
}

}  // namespace pnd
