#include "pack/Branding.h"

#include <stdint.h>
#include <string.h>

#include <new>

#include "base/Text.h"

namespace pnd {

namespace {

const uint16_t IconType = 3, GroupIconType = 14, VersionType = 16;
const uint16_t BrandGroupId = 1;    // the lowest: the group Explorer shows
const uint16_t EnglishUs = 0x409;
const size_t MaxLeaves = 1024;      // the stub has a handful
const size_t MaxVisited = 4096;     // directory entries read, whatever the tables claim
const size_t MaxTextUnits = 256;
const uint32_t LargestImage = 0x40000000;  // far beyond a stub, far below overflow
const char SectionName[8] = {'.', 'b', 'r', 'a', 'n', 'd', 0, 0};

uint16_t get16(const unsigned char* p) { return (uint16_t)(p[0] | p[1] << 8); }
uint32_t get32(const unsigned char* p) { return get16(p) | (uint32_t)get16(p + 2) << 16; }
void put16(unsigned char* p, uint32_t v) {
    p[0] = (unsigned char)v;
    p[1] = (unsigned char)(v >> 8);
}
void put32(unsigned char* p, uint32_t v) {
    put16(p, v);
    put16(p + 2, v >> 16);
}
uint32_t alignUp(uint32_t value, uint32_t alignment) {
    return (value + alignment - 1) / alignment * alignment;
}

class Error {
public:
    Error(char* out, size_t capacity) : out_(out), capacity_(capacity) {}
    bool fail(const char* text) {
        if (capacity_) formatText(out_, capacity_, "%s", text);
        return false;
    }

private:
    char* out_;
    size_t capacity_;
};

// ---------------------------------------------------------------- the resource tree

// A resource's type or name: a number, or a counted UTF-16LE text.
struct Key {
    bool named = false;
    uint16_t id = 0;
    const unsigned char* name = nullptr;
    uint16_t length = 0;  // in UTF-16 units
};

int compareKeys(const Key& a, const Key& b) {
    if (a.named != b.named) return a.named ? -1 : 1;  // names come before numbers
    if (!a.named) return (int)a.id - (int)b.id;
    for (uint16_t i = 0; i < a.length && i < b.length; ++i) {
        int difference = (int)get16(a.name + 2 * i) - (int)get16(b.name + 2 * i);
        if (difference) return difference;
    }
    return (int)a.length - (int)b.length;
}

struct Leaf {
    Key type, name;
    uint16_t language = 0;
    const unsigned char* data = nullptr;
    uint32_t size = 0;
    uint32_t codePage = 0;
};

int compareLeaves(const Leaf& a, const Leaf& b) {
    int difference = compareKeys(a.type, b.type);
    if (!difference) difference = compareKeys(a.name, b.name);
    return difference ? difference : (int)a.language - (int)b.language;
}

struct Tree {
    Leaf leaves[MaxLeaves];
    size_t count = 0;

    bool add(const Leaf& leaf) {
        if (count == MaxLeaves) return false;
        leaves[count++] = leaf;
        return true;
    }
    void remove(size_t i) {
        memmove(leaves + i, leaves + i + 1, (count - i - 1) * sizeof *leaves);
        --count;
    }
    void sort() {
        for (size_t i = 1; i < count; ++i)
            for (size_t j = i; j > 0 && compareLeaves(leaves[j - 1], leaves[j]) > 0; --j) {
                Leaf swap = leaves[j];
                leaves[j] = leaves[j - 1];
                leaves[j - 1] = swap;
            }
    }
};

// ---------------------------------------------------------------- the image

struct Section {
    uint32_t virtualSize, virtualAddress, rawSize, rawPointer;
};

class Image {
public:
    Image(const unsigned char* bytes, size_t size) : bytes_(bytes), size_(size) {}
    bool read(Error& error);
    // The file bytes of `size` bytes at the image address `rva`; null when
    // they do not lie wholly inside one section's file bytes.
    const unsigned char* at(uint32_t rva, uint32_t size) const;

    uint32_t optional = 0, sectionTable = 0, sectionCount = 0, dataDirectories = 0;
    uint32_t sectionAlignment = 0, fileAlignment = 0, headersSize = 0;
    Section sections[96];

private:
    bool inFile(uint32_t offset, uint32_t size) const {
        return offset <= size_ && size <= size_ - offset;
    }
    const unsigned char* bytes_;
    size_t size_;
};

bool Image::read(Error& error) {
    if (size_ > 0x7FFFFFFF || !inFile(0, 0x40) || bytes_[0] != 'M' || bytes_[1] != 'Z')
        return error.fail("the stub is no Windows program");
    uint32_t pe = get32(bytes_ + 0x3C);
    if (!inFile(pe, 24) || memcmp(bytes_ + pe, "PE\0\0", 4) != 0)
        return error.fail("the stub is no Windows program");
    sectionCount = get16(bytes_ + pe + 6);
    uint32_t optionalSize = get16(bytes_ + pe + 20);
    optional = pe + 24;
    if (!inFile(optional, optionalSize) || optionalSize < 2)
        return error.fail("the stub's headers are cut short");
    uint16_t magic = get16(bytes_ + optional);
    uint32_t directoriesAt = magic == 0x10B ? 96 : magic == 0x20B ? 112 : 0;
    if (!directoriesAt || optionalSize < directoriesAt + 5 * 8 ||
        get32(bytes_ + optional + directoriesAt - 4) < 5)
        return error.fail("the stub's optional header is not one of a Windows program");
    dataDirectories = optional + directoriesAt;
    sectionAlignment = get32(bytes_ + optional + 32);
    fileAlignment = get32(bytes_ + optional + 36);
    headersSize = get32(bytes_ + optional + 60);
    if (!fileAlignment || (fileAlignment & (fileAlignment - 1)) || fileAlignment > 0x10000 ||
        sectionAlignment < fileAlignment || (sectionAlignment & (sectionAlignment - 1)) ||
        sectionAlignment > 0x100000)
        return error.fail("the stub's alignments are not those of a Windows program");
    sectionTable = optional + optionalSize;
    if (sectionCount > sizeof sections / sizeof *sections ||
        !inFile(sectionTable, sectionCount * 40))
        return error.fail("the stub's section table is cut short");
    for (uint32_t i = 0; i < sectionCount; ++i) {
        const unsigned char* s = bytes_ + sectionTable + 40 * i;
        Section& section = sections[i] = {get32(s + 8), get32(s + 12), get32(s + 16), get32(s + 20)};
        uint64_t end = (uint64_t)section.virtualAddress +
                       (section.virtualSize > section.rawSize ? section.virtualSize : section.rawSize);
        if (end > LargestImage || (section.rawSize && !inFile(section.rawPointer, section.rawSize)))
            return error.fail("the stub is cut short or its sections lie outside it");
    }
    return true;
}

const unsigned char* Image::at(uint32_t rva, uint32_t size) const {
    for (uint32_t i = 0; i < sectionCount; ++i) {
        const Section& s = sections[i];
        if (rva < s.virtualAddress || rva - s.virtualAddress > s.rawSize ||
            size > s.rawSize - (rva - s.virtualAddress))
            continue;
        uint32_t offset = s.rawPointer + (rva - s.virtualAddress);
        return inFile(offset, size) ? bytes_ + offset : nullptr;
    }
    return nullptr;
}

// ---------------------------------------------------------------- reading the resources

class TreeReader {
public:
    TreeReader(const Image& image, const unsigned char* root, uint32_t size, Tree& tree)
        : image_(image), root_(root), size_(size), tree_(tree) {}
    bool readDirectory(uint32_t offset, int level, Leaf& leaf);

private:
    bool readKey(uint32_t field, Key& key);
    bool readData(uint32_t offset, Leaf& leaf);

    const Image& image_;
    const unsigned char* root_;
    uint32_t size_;
    Tree& tree_;
    size_t visited_ = 0;
};

bool TreeReader::readKey(uint32_t field, Key& key) {
    key = Key();
    if (!(field & 0x80000000u)) {
        key.id = (uint16_t)field;
        return field <= 0xFFFF;
    }
    uint32_t offset = field & 0x7FFFFFFFu;
    if (offset > size_ || size_ - offset < 2) return false;
    key.named = true;
    key.length = get16(root_ + offset);
    key.name = root_ + offset + 2;
    return (uint32_t)key.length * 2 <= size_ - offset - 2;
}

bool TreeReader::readData(uint32_t offset, Leaf& leaf) {
    if (offset > size_ || size_ - offset < 16) return false;
    const unsigned char* entry = root_ + offset;
    leaf.size = get32(entry + 4);
    leaf.codePage = get32(entry + 8);
    leaf.data = image_.at(get32(entry), leaf.size);
    return leaf.data && tree_.add(leaf);
}

bool TreeReader::readDirectory(uint32_t offset, int level, Leaf& leaf) {
    if (offset > size_ || size_ - offset < 16) return false;
    uint32_t entries = (uint32_t)get16(root_ + offset + 12) + get16(root_ + offset + 14);
    if (entries > (size_ - offset - 16) / 8) return false;
    for (uint32_t i = 0; i < entries; ++i) {
        if (++visited_ > MaxVisited) return false;
        const unsigned char* entry = root_ + offset + 16 + 8 * i;
        uint32_t target = get32(entry + 4);
        bool subdirectory = (target & 0x80000000u) != 0;
        if (level < 2) {
            Key& key = level == 0 ? leaf.type : leaf.name;
            if (!subdirectory || !readKey(get32(entry), key) ||
                !readDirectory(target & 0x7FFFFFFFu, level + 1, leaf))
                return false;
        } else {
            uint32_t language = get32(entry);
            if (subdirectory || language > 0xFFFF) return false;
            leaf.language = (uint16_t)language;
            if (!readData(target, leaf)) return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------- writing the resources

// The tree written anew: the root, one directory per type, one per name
// and type, one data entry per leaf, the names' texts, then the data, each
// part after the one before.
class TreeWriter {
public:
    TreeWriter(const Tree& tree, uint32_t sectionRva) : tree_(tree), rva_(sectionRva) {}
    bool write(Buffer& out);

private:
    bool sameType(size_t a, size_t b) const {
        return compareKeys(tree_.leaves[a].type, tree_.leaves[b].type) == 0;
    }
    bool sameName(size_t a, size_t b) const {
        return sameType(a, b) && compareKeys(tree_.leaves[a].name, tree_.leaves[b].name) == 0;
    }
    bool startsType(size_t i) const { return i == 0 || !sameType(i - 1, i); }
    bool startsName(size_t i) const { return i == 0 || !sameName(i - 1, i); }
    uint32_t keyField(const Key& key);
    void addEntry(uint32_t directory, uint32_t& slot, uint32_t name, bool named, uint32_t target);

    const Tree& tree_;
    uint32_t rva_;
    unsigned char* base_ = nullptr;
    uint32_t strings_ = 0;  // where the next name's text goes
};

uint32_t TreeWriter::keyField(const Key& key) {
    if (!key.named) return key.id;
    uint32_t at = strings_;
    put16(base_ + at, key.length);
    memcpy(base_ + at + 2, key.name, 2u * key.length);
    strings_ += 2 + 2u * key.length;
    return 0x80000000u | at;
}

void TreeWriter::addEntry(uint32_t directory, uint32_t& slot, uint32_t name, bool named,
                          uint32_t target) {
    put32(base_ + slot, name);
    put32(base_ + slot + 4, target);
    slot += 8;
    unsigned char* counter = base_ + directory + (named ? 12 : 14);
    put16(counter, get16(counter) + 1u);
}

bool TreeWriter::write(Buffer& out) {
    size_t n = tree_.count;
    uint32_t types = 0, names = 0, texts = 0;
    for (size_t i = 0; i < n; ++i) {
        const Leaf& leaf = tree_.leaves[i];
        if (startsType(i)) {
            ++types;
            if (leaf.type.named) texts += 2 + 2u * leaf.type.length;
        }
        if (startsName(i)) {
            ++names;
            if (leaf.name.named) texts += 2 + 2u * leaf.name.length;
        }
    }
    uint32_t typeDirectories = 16 + 8 * types;
    uint32_t nameDirectories = typeDirectories + 16 * types + 8 * names;
    uint32_t dataEntries = nameDirectories + 16 * names + 8 * (uint32_t)n;
    strings_ = dataEntries + 16 * (uint32_t)n;
    uint32_t data = alignUp(strings_ + texts, 8);
    uint32_t total = data;
    for (size_t i = 0; i < n; ++i) {
        if (tree_.leaves[i].size > 0x10000000u) return false;
        total = alignUp(total + tree_.leaves[i].size, 8);
    }
    out.clear();
    for (uint32_t i = 0; i < total; ++i)
        if (!out.append('\0')) return false;
    base_ = (unsigned char*)out.buffer();

    uint32_t rootSlot = 16, typeDirectory = 0, typeSlot = 0, nameDirectory = 0, nameSlot = 0;
    uint32_t nextType = typeDirectories, nextName = nameDirectories, entry = dataEntries;
    for (size_t i = 0; i < n; ++i) {
        const Leaf& leaf = tree_.leaves[i];
        if (startsType(i)) {
            typeDirectory = nextType;
            typeSlot = typeDirectory + 16;
            addEntry(0, rootSlot, keyField(leaf.type), leaf.type.named, 0x80000000u | typeDirectory);
            uint32_t typeNames = 0;
            for (size_t j = i; j < n && sameType(i, j); ++j) typeNames += startsName(j) ? 1 : 0;
            nextType += 16 + 8 * typeNames;
        }
        if (startsName(i)) {
            nameDirectory = nextName;
            nameSlot = nameDirectory + 16;
            addEntry(typeDirectory, typeSlot, keyField(leaf.name), leaf.name.named,
                     0x80000000u | nameDirectory);
            uint32_t languages = 0;
            for (size_t j = i; j < n && sameName(i, j); ++j) ++languages;
            nextName += 16 + 8 * languages;
        }
        addEntry(nameDirectory, nameSlot, leaf.language, false, entry);
        put32(base_ + entry, rva_ + data);
        put32(base_ + entry + 4, leaf.size);
        put32(base_ + entry + 8, leaf.codePage);
        entry += 16;
        memcpy(base_ + data, leaf.data, leaf.size);
        data = alignUp(data + leaf.size, 8);
    }
    return true;
}

// ---------------------------------------------------------------- texts

// Windows-1252's characters 0x80 to 0x9F (0: none).
const uint16_t Cp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The UTF-8 sequence at `p` as one code point, with its length; 0 when it
// is none.
size_t utf8Sequence(const unsigned char* p, uint32_t* point) {
    size_t length = p[0] < 0x80 ? 1 : p[0] >= 0xC2 && p[0] < 0xE0 ? 2 : p[0] >= 0xE0 && p[0] < 0xF0 ? 3
                  : p[0] >= 0xF0 && p[0] < 0xF5 ? 4 : 0;
    if (!length) return 0;
    uint32_t value = length == 1 ? p[0] : p[0] & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        value = value << 6 | (p[i] & 0x3F);
    }
    static const uint32_t Least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < Least[length] || value > 0x10FFFF || (value >= 0xD800 && value < 0xE000)) return 0;
    *point = value;
    return length;
}

// A command line's text in UTF-16LE: read as UTF-8 where it is UTF-8 (a
// host's, or Windows' in code page 65001), else byte by byte as
// Windows-1252, so that one text gives the same resource everywhere. False
// for a text too long or with a character Windows cannot show.
bool utf16(const char* text, Buffer& out) {
    out.clear();
    const unsigned char* p = (const unsigned char*)text;
    bool utf8 = true;
    for (size_t i = 0; p[i] && utf8;) {
        uint32_t point;
        size_t length = utf8Sequence(p + i, &point);
        utf8 = length != 0;
        i += length;
    }
    size_t units = 0;
    for (size_t i = 0; p[i];) {
        uint32_t point = p[i];
        size_t length = 1;
        if (utf8)
            length = utf8Sequence(p + i, &point);
        else if (point >= 0x80 && point < 0xA0)
            point = Cp1252High[point - 0x80];
        if (point < 0x20 || point == 0x7F) return false;
        i += length;
        unsigned char unit[4];
        size_t size = 2;
        if (point >= 0x10000) {
            put16(unit, 0xD800 + ((point - 0x10000) >> 10));
            put16(unit + 2, 0xDC00 + ((point - 0x10000) & 0x3FF));
            size = 4;
        } else {
            put16(unit, point);
        }
        units += size / 2;
        if (units > MaxTextUnits || !out.append((const char*)unit, size)) return false;
    }
    return true;
}

// "2", "2.1", "2.1.0" or "2.1.0.7": the four numbers of a version resource.
bool versionNumbers(const char* text, uint16_t numbers[4]) {
    memset(numbers, 0, 4 * sizeof *numbers);
    size_t count = 0;
    for (const char* p = text;; ++p) {
        if (*p < '0' || *p > '9' || count == 4) return false;
        uint32_t value = 0;
        for (; *p >= '0' && *p <= '9'; ++p) {
            value = value * 10 + (uint32_t)(*p - '0');
            if (value > 0xFFFF) return false;
        }
        numbers[count++] = (uint16_t)value;
        if (!*p) return true;
        if (*p != '.') return false;
    }
}

// ---------------------------------------------------------------- the version resource

// VS_VERSIONINFO's nodes: each a length, the value's length, its type, its
// key, then its value and its children, each on a 4-byte boundary.
class VersionWriter {
public:
    explicit VersionWriter(Buffer& out) : out_(out) {}
    // Begins a node; its length is written by end().
    size_t begin(const char* key, uint16_t valueLength, uint16_t type) {
        pad();
        size_t at = out_.size();
        unsigned char head[6];
        put16(head, 0);
        put16(head + 2, valueLength);
        put16(head + 4, type);
        ok_ = ok_ && out_.append((const char*)head, sizeof head);
        for (const char* k = key;; ++k) {
            unsigned char unit[2];
            put16(unit, (unsigned char)*k);
            ok_ = ok_ && out_.append((const char*)unit, 2);
            if (!*k) break;
        }
        pad();
        return at;
    }
    void value(const void* bytes, size_t size) {
        ok_ = ok_ && out_.append((const char*)bytes, size);
    }
    void end(size_t at) {
        if (ok_) put16((unsigned char*)out_.buffer() + at, (uint32_t)(out_.size() - at));
    }
    // One text of the string table: its value in UTF-16LE, ended by a zero.
    void text(const char* key, const Buffer& value16) {
        size_t at = begin(key, (uint16_t)(value16.size() / 2 + 1), 1);
        value(value16.c_str(), value16.size());
        value("\0", 2);
        end(at);
    }
    bool ok() const { return ok_; }

private:
    void pad() {
        while (ok_ && out_.size() % 4) ok_ = out_.append('\0');
    }
    Buffer& out_;
    bool ok_ = true;
};

bool versionResource(const Branding& branding, Buffer& out, Error& error) {
    uint16_t numbers[4];
    if (!versionNumbers(branding.productVersion, numbers))
        return error.fail("the product version is not 1 to 4 numbers of at most 65535");
    Buffer name, version, company, original;
    if (!utf16(branding.productName, name) || !utf16(branding.productVersion, version) ||
        (branding.company && !utf16(branding.company, company)) ||
        (branding.originalName && !utf16(branding.originalName, original)))
        return error.fail("a text of the branding is too long or holds a control character");

    unsigned char fixed[52] = {0};
    put32(fixed, 0xFEEF04BD);
    put32(fixed + 4, 0x00010000);
    for (int which = 0; which < 2; ++which) {  // the file's version, then the product's
        put32(fixed + 8 + 8 * which, (uint32_t)numbers[0] << 16 | numbers[1]);
        put32(fixed + 12 + 8 * which, (uint32_t)numbers[2] << 16 | numbers[3]);
    }
    put32(fixed + 24, 0x3F);  // VS_FFI_FILEFLAGSMASK
    put32(fixed + 32, 4);     // VOS__WINDOWS32
    put32(fixed + 36, 1);     // VFT_APP

    out.clear();
    VersionWriter writer(out);
    size_t root = writer.begin("VS_VERSION_INFO", sizeof fixed, 0);
    writer.value(fixed, sizeof fixed);
    size_t strings = writer.begin("StringFileInfo", 0, 1);
    size_t table = writer.begin("040904B0", 0, 1);  // U.S. English, Unicode
    if (branding.company) writer.text("CompanyName", company);
    writer.text("FileDescription", name);
    writer.text("FileVersion", version);
    writer.text("InternalName", name);
    if (branding.originalName) writer.text("OriginalFilename", original);
    writer.text("ProductName", name);
    writer.text("ProductVersion", version);
    writer.end(table);
    writer.end(strings);
    size_t variables = writer.begin("VarFileInfo", 0, 1);
    size_t translation = writer.begin("Translation", 4, 0);
    unsigned char language[4];
    put16(language, EnglishUs);
    put16(language + 2, 1200);
    writer.value(language, sizeof language);
    writer.end(translation);
    writer.end(variables);
    writer.end(root);
    return writer.ok() || error.fail("out of memory");
}

// ---------------------------------------------------------------- the icon

// The .ico file's images become icons of their own, numbered after the
// stub's, and a group of them with the lowest number, which Explorer shows.
bool addIcon(Tree& tree, const Buffer& icon, uint16_t language, Buffer& group, Error& error) {
    const unsigned char* bytes = (const unsigned char*)icon.c_str();
    size_t size = icon.size();
    if (size < 6 || get16(bytes) != 0 || get16(bytes + 2) != 1 || get16(bytes + 4) == 0 ||
        size < 6 + 16u * get16(bytes + 4))
        return error.fail("the icon is no .ico file");
    uint16_t images = get16(bytes + 4);
    uint32_t nextId = 1;
    for (size_t i = 0; i < tree.count; ++i)
        if (!tree.leaves[i].type.named && tree.leaves[i].type.id == IconType &&
            !tree.leaves[i].name.named && tree.leaves[i].name.id >= nextId)
            nextId = tree.leaves[i].name.id + 1u;
    if (nextId + images > 0xFFFF) return error.fail("the stub has no room for more icons");

    group.clear();
    unsigned char head[6];
    put16(head, 0);
    put16(head + 2, 1);
    put16(head + 4, images);
    if (!group.append((const char*)head, sizeof head)) return error.fail("out of memory");
    for (uint16_t i = 0; i < images; ++i) {
        const unsigned char* entry = bytes + 6 + 16 * i;
        uint32_t imageSize = get32(entry + 8), offset = get32(entry + 12);
        if (!imageSize || offset > size || imageSize > size - offset)
            return error.fail("an image of the icon lies outside the .ico file");
        Leaf leaf;
        leaf.type.id = IconType;
        leaf.name.id = (uint16_t)(nextId + i);
        leaf.language = language;
        leaf.data = bytes + offset;
        leaf.size = imageSize;
        if (!tree.add(leaf)) return error.fail("the stub has too many resources");
        unsigned char line[14];
        memcpy(line, entry, 12);  // width, height, colours, planes, bits, size
        put16(line + 12, leaf.name.id);
        if (!group.append((const char*)line, sizeof line)) return error.fail("out of memory");
    }
    return true;
}

// The first language a resource of `type` has, else U.S. English.
uint16_t languageOf(const Tree& tree, uint16_t type) {
    for (size_t i = 0; i < tree.count; ++i)
        if (!tree.leaves[i].type.named && tree.leaves[i].type.id == type)
            return tree.leaves[i].language;
    return EnglishUs;
}

// Removes the resources of `type` (with `id` only, unless 0).
void removeResources(Tree& tree, uint16_t type, uint16_t id) {
    for (size_t i = tree.count; i-- > 0;) {
        const Leaf& leaf = tree.leaves[i];
        if (!leaf.type.named && leaf.type.id == type &&
            (!id || (!leaf.name.named && leaf.name.id == id)))
            tree.remove(i);
    }
}

bool addLeaf(Tree& tree, uint16_t type, uint16_t id, uint16_t language, const Buffer& data,
             Error& error) {
    Leaf leaf;
    leaf.type.id = type;
    leaf.name.id = id;
    leaf.language = language;
    leaf.data = (const unsigned char*)data.c_str();
    leaf.size = (uint32_t)data.size();
    return tree.add(leaf) || error.fail("the stub has too many resources");
}

// ---------------------------------------------------------------- the new image

// The PE checksum: the 16-bit sum of the file with its carries, checksum
// field left out, plus the file's length.
uint32_t peChecksum(const unsigned char* bytes, size_t size, size_t checksumAt) {
    uint64_t sum = 0;
    for (size_t i = 0; i < size; i += 2) {
        if (i == checksumAt || i == checksumAt + 2) continue;
        sum += i + 1 < size ? get16(bytes + i) : bytes[i];
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    sum = (sum & 0xFFFF) + (sum >> 16);
    return (uint32_t)(sum + size);
}

// The program with a new section for the resources `section`, the resource
// directory pointing at it.
bool appendResourceSection(const Buffer& program, const Image& image, uint32_t rva,
                           const Buffer& section, Buffer& out, Error& error) {
    uint32_t table = image.sectionTable, count = image.sectionCount;
    uint32_t firstRaw = image.headersSize;
    for (uint32_t i = 0; i < count; ++i)
        if (image.sections[i].rawSize && image.sections[i].rawPointer < firstRaw)
            firstRaw = image.sections[i].rawPointer;
    if (table + 40 * (count + 1) > firstRaw || table + 40 * (count + 1) > program.size())
        return error.fail("the stub's headers have no room for another section");
    uint32_t rawPointer = alignUp((uint32_t)program.size(), image.fileAlignment);
    uint32_t rawSize = alignUp((uint32_t)section.size(), image.fileAlignment);
    out.clear();
    if (!out.append(program.c_str(), program.size())) return error.fail("out of memory");
    while (out.size() < rawPointer + rawSize)
        if (!out.append('\0')) return error.fail("out of memory");
    unsigned char* bytes = (unsigned char*)out.buffer();
    memcpy(bytes + rawPointer, section.c_str(), section.size());

    unsigned char* header = bytes + table + 40 * count;
    memset(header, 0, 40);
    memcpy(header, SectionName, 8);
    put32(header + 8, (uint32_t)section.size());
    put32(header + 12, rva);
    put32(header + 16, rawSize);
    put32(header + 20, rawPointer);
    put32(header + 36, 0x40000040u);  // initialised data, readable
    return true;
}

}  // namespace

bool brandingValid(const Branding& branding, char* error, size_t capacity) {
    Error failure(error, capacity);
    if (branding.versionGiven() && (!branding.productName || !branding.productVersion))
        return failure.fail("--product-name and --product-version go together (--company with them)");
    uint16_t numbers[4];
    if (branding.productVersion && !versionNumbers(branding.productVersion, numbers))
        return failure.fail("--product-version takes 1 to 4 numbers of at most 65535, such as 2.1.0");
    Buffer text;
    const char* const texts[] = {branding.productName, branding.company};
    for (const char* t : texts)
        if (t && (!*t || !utf16(t, text)))
            return failure.fail("a product name or company is empty, longer than 256 characters or "
                                "holds a control character");
    return true;
}

bool brandProgram(const Buffer& program, const Branding& branding, const Buffer& icon,
                  Buffer& out, char* errorText, size_t capacity) {
    Error error(errorText, capacity);
    const unsigned char* bytes = (const unsigned char*)program.c_str();
    Image image(bytes, program.size());
    if (!image.read(error)) return false;
    Tree* tree = new (std::nothrow) Tree;
    if (!tree) return error.fail("out of memory");
    struct Owner {
        Tree* tree;
        ~Owner() { delete tree; }
    } owner = {tree};

    const unsigned char* directory = bytes + image.dataDirectories + 2 * 8;
    uint32_t resourceRva = get32(directory), resourceSize = get32(directory + 4);
    if (resourceRva) {
        const unsigned char* root = image.at(resourceRva, resourceSize);
        Leaf leaf;
        TreeReader reader(image, root, resourceSize, *tree);
        if (!root || !reader.readDirectory(0, 0, leaf))
            return error.fail("the stub's resources cannot be read");
    }
    if (get32(bytes + image.dataDirectories + 4 * 8 + 4))
        return error.fail("the stub is signed: its signature must go first");

    Buffer version, group;
    if (branding.versionGiven()) {
        uint16_t language = languageOf(*tree, VersionType);
        if (!versionResource(branding, version, error)) return false;
        removeResources(*tree, VersionType, 0);
        if (!addLeaf(*tree, VersionType, 1, language, version, error)) return false;
    }
    if (branding.iconFile) {
        uint16_t language = languageOf(*tree, GroupIconType);
        removeResources(*tree, GroupIconType, BrandGroupId);
        if (!addIcon(*tree, icon, language, group, error) ||
            !addLeaf(*tree, GroupIconType, BrandGroupId, language, group, error))
            return false;
    }
    tree->sort();

    uint32_t end = 0;
    for (uint32_t i = 0; i < image.sectionCount; ++i) {
        const Section& s = image.sections[i];
        uint32_t size = s.virtualSize > s.rawSize ? s.virtualSize : s.rawSize;
        if (s.virtualAddress + size > end) end = s.virtualAddress + size;
    }
    uint32_t rva = alignUp(end, image.sectionAlignment);
    Buffer section;
    TreeWriter writer(*tree, rva);
    if (!writer.write(section)) return error.fail("out of memory");
    if (section.size() > LargestImage - rva) return error.fail("the stub's image is too large");
    if (!appendResourceSection(program, image, rva, section, out, error)) return false;

    unsigned char* b = (unsigned char*)out.buffer();
    uint32_t pe = get32(b + 0x3C);
    put16(b + pe + 6, image.sectionCount + 1);
    uint32_t rawSize = alignUp((uint32_t)section.size(), image.fileAlignment);
    put32(b + image.optional + 8, get32(b + image.optional + 8) + rawSize);  // initialised data
    put32(b + image.optional + 56, alignUp(rva + (uint32_t)section.size(), image.sectionAlignment));
    put32(b + image.dataDirectories + 2 * 8, rva);
    put32(b + image.dataDirectories + 2 * 8 + 4, (uint32_t)section.size());
    put32(b + image.optional + 64, peChecksum(b, out.size(), image.optional + 64));
    return true;
}

}  // namespace pnd
