#include "pack/Pack.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/Buffer.h"
#include "base/Text.h"
#include "check/SetCheck.h"
#include "pack/BrandedStub.h"
#include "util/EntryName.h"
#include "pack/SetArchive.h"
#include "pack/SetPayload.h"
#include "platform/platform.h"

namespace pnd {

namespace {

typedef Text<2000> LongPath;
// The programs that every packed set runs; a set may bring its own.
const char* const SetPrograms[] = {"pndlaunch.exe", "cleanup.exe"};
const char* const StubName = "pndstub.exe";
const size_t ChunkSize = 64 * 1024;
// The trailer's offsets have 32 bits, and the packed file is read back with the C runtime's long offsets.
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
    write("usage: pndpack [--programs DIRECTORY] [--replace-programs]\n"
          "               [--product-name NAME --product-version VERSION [--company NAME]]\n"
          "               [--icon FILE.ico] SET_DIRECTORY OUTPUT.exe\n"
          "Packs an installation set into one Windows program: pndstub.exe of the programs\n"
          "directory (by default pndpack's own, else ../share/pindora/windows beside it),\n"
          "then the set's files LZMA-compressed, with pndlaunch.exe and cleanup.exe of the\n"
          "programs directory where the set has none; --replace-programs packs those of the\n"
          "programs directory also where the set has its own. The product's name, version\n"
          "(1 to 4 numbers) and company go into the packed file's version resource, the\n"
          "icon becomes its icon. The set is checked first, as pndcheck checks it. Exit\n"
          "status: 0 packed, 2 not packed (the set has errors, or a file cannot be read or\n"
          "written), 3 a wrong command line.\n");
}

// ---------------------------------------------------------------- the files of the set

// The files that go into the packed set: the name each is stored under and the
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
    // After arrange(): the entry `name` is read from `source` instead.
    void redirect(const char* name, const char* source) {
        for (size_t i = 0; i < count_; ++i)
            if (equalsIgnoreCase(names_[i], name)) sources_[i] = source;
    }
    // The source of the entry `name`; null when there is none.
    const char* sourceOf(const char* name) const {
        const char* pair = pairs_.c_str();
        for (size_t i = 0; i < count_; ++i, pair = nextPair(pair))
            if (equalsIgnoreCase(pair, name)) return pair + strlen(pair) + 1;
        return nullptr;
    }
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
    // The packed set keeps names in UTF-8, whatever code page packs it.
    char stored[LongestStoredName + 1];
    if (!platform::fileNameToUtf8(name_.c_str(), stored, sizeof stored)) {
        complain("the name %s is not UTF-8, which a name outside ASCII must be here",
                 name_.c_str());
        return false;
    }
    if (!entries_.add(stored, source_.c_str())) {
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

// An installed pndpack (/usr/bin/pndpack of the Debian package) finds the
// Windows programs in ../share/pindora/windows beside its own directory,
// where its own directory has no stub.
void installedProgramsDirectory(LongPath& directory) {
    LongPath stub, installed;
    if (stub.format("%s\\%s", directory.c_str(), StubName) && platform::fileExists(stub.c_str()))
        return;
    if (installed.format("%s\\..\\share\\pindora\\windows", directory.c_str()) &&
        platform::isDirectory(installed.c_str()))
        directory.set(installed.c_str());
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
    installedProgramsDirectory(out);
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

// Whether two files hold the same bytes; false also when one cannot be read.
bool sameContents(const char* first, const char* second) {
    platform::File a(platform::openBinaryFile(first, "rb"));
    platform::File b(platform::openBinaryFile(second, "rb"));
    if (!a || !b) return false;
    char left[4096], right[4096];
    for (;;) {
        size_t got = fread(left, 1, sizeof left, a);
        if (fread(right, 1, sizeof right, b) != got || memcmp(left, right, got) != 0) return false;
        if (got < sizeof left) return !ferror(a) && !ferror(b);
    }
}

// A set that brings its own pndlaunch.exe or cleanup.exe, other than the
// programs directory's, is told which one goes into the pack: its own, or
// with `replace` the programs directory's (after arrange(); `replaced` keeps
// the paths).
void settleSetPrograms(Entries& entries, const LongPath& programs, bool replace,
                       LongPath (&replaced)[2]) {
    for (size_t i = 0; i < 2; ++i) {
        const char* name = SetPrograms[i];
        const char* own = entries.sourceOf(name);
        LongPath& release = replaced[i];
        // A programs directory without the program leaves the set's own, unsaid.
        if (!own || !release.format("%s\\%s", programs.c_str(), name) ||
            !platform::fileExists(release.c_str()) || sameContents(own, release.c_str()))
            continue;
        char line[4400];
        if (replace) {
            entries.redirect(name, release.c_str());
            formatText(line, sizeof line, "pndpack: packing %s instead of the set's own %s\n",
                       release.c_str(), name);
            platform::writeStandardOutput(line);
        } else {
            complain("the set's own %s differs from %s: packing the set's (--replace-programs "
                     "packs the programs directory's)", name, release.c_str());
        }
    }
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

// Writes the packed file's bytes in order, counting them.
class PackedWriter {
public:
    PackedWriter(platform::RawHandle* file, const char* output, char* chunk)
        : file_(file), output_(output), chunk_(chunk) {}
    // Appends the container of the set's files; its size and CRC-32 go to
    // `payload`.
    bool appendArchive(const Entries& entries, SetPayload* payload);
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

bool PackedWriter::appendArchive(const Entries& entries, SetPayload* payload) {
    struct Sink {
        PackedWriter* writer;
        uint32_t checksum;
    } sink = {this, 0};
    WriteBytes write = [](void* context, const void* bytes, size_t size) {
        Sink& to = *static_cast<Sink*>(context);
        to.checksum = crc32(to.checksum, bytes, size);
        return size <= LargestPackedFile && to.writer->appendBytes(bytes, (uint32_t)size);
    };
    uint32_t begin = written_;
    char error[1200];
    if (!writeSetArchive(entries.names(), entries.sources(), entries.count(), write, &sink, error,
                         sizeof error)) {
        if (error[0]) complain("%s", error);
        return false;
    }
    payload->offset = begin;
    payload->size = written_ - begin;
    payload->checksum = sink.checksum;
    return true;
}

// The packed file as the stub will read it: it must find the set where it
// was written.
bool stubFindsSet(const char* path, uint32_t size, const SetPayload& written) {
    FILE* file = platform::openBinaryFile(path, "rb");
    SetPayload found;
    bool located = file && locateSetPayload(readAt, file, size, &found);
    if (file) fclose(file);
    return located && found.offset == written.offset && found.size == written.size &&
           found.checksum == written.checksum;
}

bool writePacked(const char* output, const char* stub, const Entries& entries) {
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
                   writer.appendArchive(entries, &payload);
    if (written) {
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
    if (!stubFindsSet(packed.path, writer.written(), payload)) {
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

struct PackOptions {
    const char* programs = nullptr;
    bool replacePrograms = false;
    Branding branding;
};

bool pack(const char* setGiven, const char* output, const PackOptions& options) {
    const char* programsGiven = options.programs;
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
    LongPath replaced[2];
    settleSetPrograms(entries, programs, options.replacePrograms, replaced);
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
    Temporary branded;
    if (options.branding.any()) {
        char error[1200];
        if (!writeBrandedStub(stub.c_str(), options.branding, output, branded.path,
                              sizeof branded.path, error, sizeof error)) {
            complain("%s", error);
            return false;
        }
        stub.set(branded.path);
    }

    if (!writePacked(output, stub.c_str(), entries)) return false;
    if (!platform::makeExecutable(output)) {
        complain("cannot make %s executable", output);
        return false;
    }
    char done[2200];
    formatText(done, sizeof done, "pndpack: %lu files packed into %s\n",
               (unsigned long)entries.count(), output);
    platform::writeStandardOutput(done);
    return true;
}

// The options of the programs and the branding, from argv[*i] on; false
// when argv[*i] is none of them.
bool takePackOption(int argc, char** argv, int* i, PackOptions& options) {
    const char* option = argv[*i];
    if (strcmp(option, "--replace-programs") == 0) {
        options.replacePrograms = true;
        return true;
    }
    static const char* const Valued[] = {"--programs", "--product-name", "--product-version",
                                         "--company", "--icon"};
    const char** targets[] = {&options.programs, &options.branding.productName,
                              &options.branding.productVersion, &options.branding.company,
                              &options.branding.iconFile};
    for (size_t k = 0; k < sizeof Valued / sizeof *Valued; ++k) {
        if (strcmp(option, Valued[k]) != 0) continue;
        if (*i + 1 >= argc || *targets[k]) return false;
        *targets[k] = argv[++*i];
        return true;
    }
    return false;
}

// The name the packed file is given, for its version resource.
const char* fileName(const char* path) {
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
    return name;
}

}  // namespace

int runPack(int argc, char** argv) {
    PackOptions options;
    const char* paths[2] = {nullptr, nullptr};
    int given = 0;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0) {
            printUsage(platform::writeStandardOutput);
            return PackDone;
        }
        if (argv[i][0] == '-' && takePackOption(argc, argv, &i, options)) {
            continue;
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
    char error[400];
    if (!brandingValid(options.branding, error, sizeof error)) {
        complain("%s", error);
        return PackUsage;
    }
    options.branding.originalName = fileName(paths[1]);
    return pack(paths[0], paths[1], options) ? PackDone : PackFailed;
}

}  // namespace pnd
