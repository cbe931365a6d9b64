#include "pack/Pack.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/Buffer.h"
#include "base/Text.h"
#include "check/SetCheck.h"
#include "pack/EntryName.h"
#include "pack/SetPayload.h"
#include "platform/platform.h"

namespace pnd {

namespace {

typedef Text<2000> LongPath;
// The programs that every packed set runs; a set may bring its own.
const char* const SetPrograms[] = {"pndlaunch.exe", "cleanup.exe"};
const char* const StubName = "pndstub.exe";
const size_t ChunkSize = 64 * 1024;
// The trailer's offsets have 32 bits, a cabinet stays below 2 GiB anyway,
// and the packed file is read back with the C runtime's long offsets.
const uint32_t LargestPackedFile = 0x7FFFFFFF;

void complain(const char* format, ...) __attribute__((format(printf, 1, 2)));
void complain(const char* format, ...) {
    char message[2600] = "pndpack: ";
    size_t used = strlen(message);
    va_list args;
    va_start(args, format);
    // One byte stays for the line's end, however long the message.
    formatTextV(message + used, sizeof message - used - 1, format, args);
    va_end(args);
    appendText(message, sizeof message, "\n");
    platform::writeStandardError(message);
}

void printUsage(void (*write)(const char*)) {
    write("usage: pndpack [--programs DIRECTORY] SET_DIRECTORY OUTPUT.exe\n"
          "Packs an installation set into one Windows program: pndstub.exe of the programs\n"
          "directory (by default pndpack's own), then the set's files in a cabinet, with\n"
          "pndlaunch.exe and cleanup.exe of the programs directory where the set has none.\n"
          "The set is checked first, as pndcheck checks it. Exit status: 0 packed, 2 not\n"
          "packed (the set has errors, or a file cannot be read or written), 3 a wrong\n"
          "command line.\n");
}

// ---------------------------------------------------------------- the files of the set

// The files that go into the cabinet: the name each is stored under and the
// file it is read from.
class Entries {
public:
    Entries() = default;
    ~Entries() {
        free(names_);
        free(sources_);
    }
    Entries(const Entries&) = delete;
    Entries& operator=(const Entries&) = delete;

    bool add(const char* name, const char* source) {
        if (!pairs_.append(name, strlen(name) + 1) || !pairs_.append(source, strlen(source) + 1))
            return false;
        ++count_;
        return true;
    }
    // Ignoring case, as Windows compares names.
    bool contains(const char* name) const {
        const char* pair = pairs_.c_str();
        for (size_t i = 0; i < count_; ++i, pair = nextPair(pair))
            if (equalsIgnoreCase(pair, name)) return true;
        return false;
    }
    // Orders the entries by name, so that a pack does not depend on the
    // order a file system lists its files in, and finds two names that
    // Windows takes for one. False (with its message) for those or without
    // memory.
    bool arrange();
    size_t count() const { return count_; }
    const char* const* names() const { return names_; }
    const char* const* sources() const { return sources_; }

private:
    static const char* nextPair(const char* pair) {
        pair += strlen(pair) + 1;
        return pair + strlen(pair) + 1;
    }

    Buffer pairs_;  // each name, then its source, each ended by a zero byte
    size_t count_ = 0;
    const char** names_ = nullptr;
    const char** sources_ = nullptr;
};

struct Entry {
    const char* name;
    const char* source;
};

int compareNames(const void* first, const void* second) {
    const char* a = static_cast<const Entry*>(first)->name;
    const char* b = static_cast<const Entry*>(second)->name;
    for (size_t i = 0;; ++i) {
        int difference = (unsigned char)lowerAscii(a[i]) - (unsigned char)lowerAscii(b[i]);
        if (difference) return difference;
        if (!a[i]) return strcmp(a, b);
    }
}

bool Entries::arrange() {
    // calloc checks the multiplication for overflow.
    Entry* list = static_cast<Entry*>(calloc(count_ + 1, sizeof(Entry)));
    names_ = static_cast<const char**>(calloc(count_ + 1, sizeof(const char*)));
    sources_ = static_cast<const char**>(calloc(count_ + 1, sizeof(const char*)));
    if (!list || !names_ || !sources_) {
        free(list);
        complain("out of memory");
        return false;
    }
    const char* pair = pairs_.c_str();
    for (size_t i = 0; i < count_; ++i, pair = nextPair(pair)) {
        list[i].name = pair;
        list[i].source = pair + strlen(pair) + 1;
    }
    qsort(list, count_, sizeof *list, compareNames);
    bool distinct = true;
    for (size_t i = 0; i < count_; ++i) {
        names_[i] = list[i].name;
        sources_[i] = list[i].source;
        if (distinct && i > 0 && equalsIgnoreCase(list[i - 1].name, list[i].name)) {
            complain("'%s' and '%s' of the set are one name on Windows: rename one of them",
                     list[i - 1].name, list[i].name);
            distinct = false;
        }
    }
    free(list);
    return distinct;
}

bool liesInside(const char* path, const char* directory);

// Collects every file under the set's directory, with its name relative to
// it. One path and one name grow and shrink as the walk goes down and back.
class SetWalk {
public:
    explicit SetWalk(Entries& entries) : entries_(entries) {}
    bool collect(const char* directory) {
        if (!source_.set(directory) || !set_.set(directory)) {
            complain("the path of the set directory is too long: %s", directory);
            return false;
        }
        return walkDirectory();
    }

private:
    bool walkDirectory();
    bool visit(const char* element);

    Entries& entries_;
    LongPath set_, source_;
    Text<256> name_;
};

bool SetWalk::walkDirectory() {
    LongPath pattern;
    if (!pattern.format("%s\\*", source_.c_str())) {
        complain("the path is too long: %s", source_.c_str());
        return false;
    }
    platform::Scan scan(platform::openDirectoryScan(pattern.c_str()));
    if (!scan) {
        complain("cannot read the directory %s", source_.c_str());
        return false;
    }
    size_t sourceLength = source_.size(), nameLength = name_.size();
    // Room for any name a file system gives: nothing is left out for its length.
    char element[1024];
    while (platform::nextDirectoryEntry(scan, element, sizeof element)) {
        if (strcmp(element, ".") == 0 || strcmp(element, "..") == 0) continue;
        if (!visit(element)) return false;
        source_.cut(sourceLength);
        name_.cut(nameLength);
    }
    return true;
}

bool SetWalk::visit(const char* element) {
    size_t parentLength = name_.size();
    // A host's file name may hold a backslash, which Windows reads as a separator.
    bool named = !strchr(element, '\\') && (name_.empty() || name_.append('\\')) &&
                 name_.append(element);
    EntryNameFault fault = named ? entryNameFault(name_.c_str()) : EntryNameUnsafe;
    if (fault == EntryNameDevice) {
        complain("the set's file '%s' has a name that Windows reserves for a device (CON, PRN, "
                 "AUX, NUL, COM1 to COM9, LPT1 to LPT9, with any extension)", name_.c_str());
        return false;
    }
    if (fault != EntryNameFine) {
        complain("the set's file '%.*s%s%s' has a name that cannot be unpacked on Windows (no "
                 "trailing dot or blank, none of : * ? \" < > | / or control characters, at "
                 "most 200 characters)",
                 (int)parentLength, name_.c_str(), parentLength ? "\\" : "", element);
        return false;
    }
    if (parentLength == 0 && isRunLeftover(element)) {
        complain("the set holds '%s', which a run of the launcher leaves behind and a packed set "
                 "never needs: remove it from the set", element);
        return false;
    }
    if (!source_.append('\\') || !source_.append(element)) {
        complain("the path is too long: %s", source_.c_str());
        return false;
    }
    switch (platform::entryKind(source_.c_str())) {
    case platform::EntryDirectory:
        return walkDirectory();
    case platform::EntryLink:
        // A link to a file packs the file; one to a directory could lead
        // anywhere, itself included.
        if (platform::isDirectory(source_.c_str())) {
            complain("%s is a link to a directory, which pndpack does not follow", source_.c_str());
            return false;
        }
        // What lies beside the set (a key, another customer's file) stays there.
        if (!liesInside(source_.c_str(), set_.c_str())) {
            complain("%s is a link to a file outside the set, which pndpack does not follow",
                     source_.c_str());
            return false;
        }
        break;
    case platform::EntryFile:
        break;
    default:
        complain("cannot read %s", source_.c_str());
        return false;
    }
    if (!entries_.add(name_.c_str(), source_.c_str())) {
        complain("out of memory");
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- the programs directory

// The last backslash or slash of a path (the host's own paths have slashes).
char* lastSeparator(char* path) {
    char* backslash = strrchr(path, '\\');
    char* slash = strrchr(path, '/');
    return !backslash || (slash && slash > backslash) ? slash : backslash;
}

bool programsDirectory(const char* given, LongPath& out) {
    if (given) {
        if (out.set(given)) return true;
        complain("the path of the programs directory is too long: %s", given);
        return false;
    }
    char self[2000];
    if (!platform::programPath(self, sizeof self)) {
        complain("cannot find pndpack's own directory: give --programs");
        return false;
    }
    char* separator = lastSeparator(self);
    if (separator) *separator = '\0';
    out.set(separator ? self : ".");
    return true;
}

bool programFile(const LongPath& programs, const char* name, LongPath& out) {
    if (!out.format("%s\\%s", programs.c_str(), name)) {
        complain("the path is too long: %s\\%s", programs.c_str(), name);
        return false;
    }
    if (platform::fileExists(out.c_str()) && !platform::isDirectory(out.c_str())) return true;
    complain("the programs directory %s has no %s", programs.c_str(), name);
    return false;
}

// pndlaunch.exe and cleanup.exe of the programs directory, where the set does
// not bring its own.
bool addSetPrograms(Entries& entries, const LongPath& programs) {
    for (const char* name : SetPrograms) {
        if (entries.contains(name)) continue;
        LongPath source;
        if (!programFile(programs, name, source)) return false;
        if (!entries.add(name, source.c_str())) {
            complain("out of memory");
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------- checks before the pack

// The checker runs in the set's directory; the paths of the command line
// are relative to the one the program started in.
bool setChecked(const char* set) {
    char started[2000];
    if (!platform::currentDirectory(started, sizeof started)) {
        complain("cannot read the current directory");
        return false;
    }
    int status = checkSet("pndpack", set, false, false);
    if (!platform::changeDirectory(started)) {
        complain("cannot return to the directory %s", started);
        return false;
    }
    if (status != StatusErrors) return true;
    complain("the set %s has errors: nothing was packed", set);
    return false;
}

// Whether `path` (what a link leads to, for a link) lies somewhere inside
// `directory`, however either is spelt.
bool liesInside(const char* path, const char* directory) {
    char full[2000];
    if (!platform::finalPathName(path, full, sizeof full)) return false;
    for (;;) {
        char* separator = lastSeparator(full);
        if (!separator) return false;
        *separator = '\0';
        // "C:" alone would name the drive's current directory.
        if (!strchr(full, '\\') && !strchr(full, '/')) return false;
        if (platform::sameFile(full, directory)) return true;
    }
}

// ---------------------------------------------------------------- writing

// A file made beside the output, deleted on the way out unless kept.
struct Temporary {
    Temporary() { path[0] = '\0'; }
    ~Temporary() {
        if (path[0]) platform::deleteFile(path);
    }
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;
    char path[2000];
};

bool makeCabinet(const char* output, const Entries& entries, Temporary& cabinet) {
    FILE* file = platform::createFileBeside(output, cabinet.path, sizeof cabinet.path);
    if (!file) {
        complain("cannot create a file beside %s", output);
        return false;
    }
    fclose(file);
    char error[1200];
    if (platform::writeCabinet(cabinet.path, entries.sources(), entries.names(), entries.count(),
                               error, sizeof error))
        return true;
    complain("%s", error);
    return false;
}

// Writes the packed file's bytes in order, counting them.
class PackedWriter {
public:
    PackedWriter(platform::RawHandle* file, const char* output, char* chunk)
        : file_(file), output_(output), chunk_(chunk) {}
    // Appends the whole file `path`; its size goes to *size and, when
    // `checksum` is given, its CRC-32 there.
    bool appendFile(const char* path, uint32_t* size, uint32_t* checksum);
    // Appends the program `path` without its signature, if it has one.
    bool appendUnsignedProgram(const char* path, uint32_t* size);
    bool appendBytes(const void* bytes, uint32_t size);
    uint32_t written() const { return written_; }

private:
    bool fits(uint32_t more) {
        if (more <= LargestPackedFile - written_) return true;
        complain("%s would be larger than 2 GiB", output_);
        return false;
    }

    platform::RawHandle* file_;
    const char* output_;
    char* chunk_;
    uint32_t written_ = 0;
};

bool PackedWriter::appendBytes(const void* bytes, uint32_t size) {
    if (!fits(size)) return false;
    if (!platform::writeRawFile(file_, static_cast<const char*>(bytes), size)) {
        complain("cannot write %s", output_);
        return false;
    }
    written_ += size;
    return true;
}

bool readAt(void* file, uint32_t offset, void* out, uint32_t size) {
    FILE* stream = static_cast<FILE*>(file);
    return fseek(stream, (long)offset, SEEK_SET) == 0 && fread(out, 1, size, stream) == size;
}

// A signed stub (the release's) loses its signature: signing the packed file
// signs it anew, and the stub's own certificate table would lie before the
// set, where the stub's reader refuses it.
bool PackedWriter::appendUnsignedProgram(const char* path, uint32_t* size) {
    platform::File stub(platform::openBinaryFile(path, "rb"));
    long fileSize = stub && fseek(stub, 0, SEEK_END) == 0 ? ftell(stub) : -1;
    char first[2];
    if (fileSize < (long)sizeof first || !readAt(stub, 0, first, sizeof first)) {
        complain("cannot read %s", path);
        return false;
    }
    uint32_t length = 0, securityEntry = 0;
    if (!unsignedProgram(readAt, stub, (uint32_t)fileSize, &length, &securityEntry)) {
        complain("%s is no Windows program", path);
        return false;
    }
    uint32_t begin = written_;
    for (uint32_t offset = 0; offset < length;) {
        uint32_t want = length - offset < ChunkSize ? length - offset : (uint32_t)ChunkSize;
        if (!readAt(stub, offset, chunk_, want)) {
            complain("cannot read %s", path);
            return false;
        }
        for (uint32_t i = 0; securityEntry && i < 8; ++i)
            if (securityEntry + i >= offset && securityEntry + i < offset + want)
                chunk_[securityEntry + i - offset] = 0;
        if (!appendBytes(chunk_, want)) return false;
        offset += want;
    }
    *size = written_ - begin;
    return true;
}

bool PackedWriter::appendFile(const char* path, uint32_t* size, uint32_t* checksum) {
    platform::RawHandle* source = platform::openRawFile(path);
    if (!source) {
        complain("cannot open %s", path);
        return false;
    }
    uint32_t begin = written_;
    long got = 0;
    bool appended = true;
    while (appended && (got = platform::readRawFile(source, chunk_, ChunkSize)) > 0) {
        appended = appendBytes(chunk_, (uint32_t)got);
        if (checksum) *checksum = crc32(*checksum, chunk_, (size_t)got);
    }
    platform::closeRawFile(source);
    if (appended && got < 0) {
        complain("cannot read %s", path);
        appended = false;
    }
    *size = written_ - begin;
    return appended;
}


// The packed file as the stub will read it: it must find the cabinet where
// it was written.
bool stubFindsCabinet(const char* path, uint32_t size, const SetPayload& written) {
    FILE* file = platform::openBinaryFile(path, "rb");
    SetPayload found;
    bool located = file && locateSetPayload(readAt, file, size, &found);
    if (file) fclose(file);
    return located && found.offset == written.offset && found.size == written.size &&
           found.checksum == written.checksum;
}

bool writePacked(const char* output, const char* stub, const char* cabinet) {
    Temporary packed;
    platform::RawHandle* file =
        platform::createRawFileBeside(output, packed.path, sizeof packed.path);
    if (!file) {
        complain("cannot create a file beside %s", output);
        return false;
    }
    char* chunk = (char*)malloc(ChunkSize);
    if (!chunk) {
        platform::closeRawFile(file);
        complain("out of memory");
        return false;
    }
    PackedWriter writer(file, output, chunk);
    SetPayload payload;
    uint32_t stubSize = 0;
    bool written = writer.appendUnsignedProgram(stub, &stubSize) &&
                   writer.appendFile(cabinet, &payload.size, &payload.checksum);
    if (written) {
        payload.offset = stubSize;
        unsigned char trailer[PayloadTrailerSize];
        writePayloadTrailer(payload, trailer);
        const unsigned char padding[PayloadAlignment] = {0};
        uint32_t end = payload.offset + payload.size;
        written = writer.appendBytes(padding, (PayloadAlignment - (end + PayloadTrailerSize) %
                                              PayloadAlignment) % PayloadAlignment) &&
                  writer.appendBytes(trailer, sizeof trailer);
    }
    free(chunk);
    if (!platform::closeRawFile(file) && written) {
        complain("cannot write %s", output);
        return false;
    }
    if (!written) return false;
    if (!stubFindsCabinet(packed.path, writer.written(), payload)) {
        complain("%s is no stub: its reader would not find the set in the packed file", stub);
        return false;
    }
    if (!platform::replaceFile(packed.path, output)) {
        complain("cannot write %s", output);
        return false;
    }
    packed.path[0] = '\0';
    return true;
}

bool pack(const char* setGiven, const char* output, const char* programsGiven) {
    LongPath set;
    if (!set.set(setGiven)) {
        complain("the path of the set directory is too long: %s", setGiven);
        return false;
    }
    while (set.size() > 1 && (set.last() == '\\' || set.last() == '/')) set.cut(set.size() - 1);
    if (!platform::isDirectory(set.c_str())) {
        complain("cannot open the set directory %s", setGiven);
        return false;
    }
    if (platform::isDirectory(output)) {
        complain("%s is a directory", output);
        return false;
    }
    if (liesInside(output, set.c_str())) {
        complain("%s lies inside the set directory %s: the set would hold its own pack", output,
                 setGiven);
        return false;
    }
    if (!setChecked(set.c_str())) return false;

    Entries entries;
    SetWalk walk(entries);
    LongPath programs, stub;
    if (!walk.collect(set.c_str()) || !programsDirectory(programsGiven, programs) ||
        !programFile(programs, StubName, stub) || !addSetPrograms(entries, programs) ||
        !entries.arrange())
        return false;

    // The output replaced by this pack: a program the pack carries would
    // carry this set inside it into every later pack.
    for (size_t i = 0; i < entries.count(); ++i)
        if (platform::sameFile(output, entries.sources()[i])) {
            complain("%s is the set's or the programs directory's %s, which the pack carries: "
                     "choose another output", output, entries.names()[i]);
            return false;
        }
    if (platform::sameFile(output, stub.c_str())) {
        complain("%s is the stub the pack is made with: choose another output", output);
        return false;
    }

    Temporary cabinet;
    if (!makeCabinet(output, entries, cabinet) || !writePacked(output, stub.c_str(), cabinet.path))
        return false;
    char done[2200];
    formatText(done, sizeof done, "pndpack: %lu files packed into %s\n",
               (unsigned long)entries.count(), output);
    platform::writeStandardOutput(done);
    return true;
}

}  // namespace

int runPack(int argc, char** argv) {
    const char* programs = nullptr;
    const char* paths[2] = {nullptr, nullptr};
    int given = 0;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0) {
            printUsage(platform::writeStandardOutput);
            return PackDone;
        }
        if (strcmp(argv[i], "--programs") == 0 && i + 1 < argc && !programs) {
            programs = argv[++i];
        } else if (argv[i][0] == '-' || given == 2) {
            printUsage(platform::writeStandardError);
            return PackUsage;
        } else {
            paths[given++] = argv[i];
        }
    }
    if (given != 2) {
        printUsage(platform::writeStandardError);
        return PackUsage;
    }
    return pack(paths[0], paths[1], programs) ? PackDone : PackFailed;
}

}  // namespace pnd
