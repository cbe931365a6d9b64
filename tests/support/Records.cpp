/*
 * Parses line-based record files into structs, with takeLine as the shared step over the bytes.
 * The echo reader is lenient: it skips what lies outside a record and drops a record without its
 * end line. The box reader is strict: three header lines in fixed order, then a text of the stated
 * length, or it stops with the boxes read so far.
 */
#include "support/Records.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "support/Scratch.h"

namespace pnd {
namespace testing {

// Gives false only at the end of the bytes; an empty line is still a line, and so is a last one
// without a newline.
static bool takeLine(const std::string& bytes, size_t& position, std::string& line) {
    if (position >= bytes.size()) return false;
    size_t end = bytes.find('\n', position);
    if (end == std::string::npos) end = bytes.size();
    line = bytes.substr(position, end - position);
    position = end + 1;
    return true;
}

std::vector<EchoRecord> readEchoRecords(const std::string& path) {
    std::vector<EchoRecord> records;
    std::string bytes = readFile(path), line;
    size_t position = 0;
    EchoRecord current;
    bool open = false;
    while (takeLine(bytes, position, line)) {
        if (line.compare(0, 5, "argc=") == 0) {
            // A new argc line starts afresh, even when the record before it was never closed.
            current = EchoRecord();
            open = true;
        } else if (!open) {
            continue;
        } else if (line.compare(0, 4, "arg=") == 0) {
            current.args.push_back(line.substr(4));
        } else if (line == "end") {
            records.push_back(current);
            open = false;
        } else if (line.size() > 6 && line.compare(line.size() - 6, 6, " unset") == 0) {
            // absent: not in the map
        } else {
            // Split at the first sign, so "A=b=c" stores "b=c" under A.
            size_t equals = line.find('=');
            if (equals != std::string::npos)
                current.variables[line.substr(0, equals)] = line.substr(equals + 1);
        }
    }
    return records;
}

std::vector<BoxRecord> readBoxRecords(const std::string& path, bool* wellFormed) {
    std::vector<BoxRecord> boxes;
    std::string bytes = readFile(path), line;
    size_t position = 0;
    bool ok = true;
    while (position < bytes.size()) {
        BoxRecord box;
        if (!takeLine(bytes, position, line) || line.compare(0, 8, "caption=") != 0) {
            ok = false;
            break;
        }
        box.caption = line.substr(8);
        if (!takeLine(bytes, position, line) || line.compare(0, 6, "style=") != 0) {
            ok = false;
            break;
        }
        box.style = line.substr(6);
        if (!takeLine(bytes, position, line) || line.compare(0, 12, "text-length=") != 0) {
            ok = false;
            break;
        }
        size_t length = strtoul(line.c_str() + 12, nullptr, 10);
        // The length bounds the text, which may hold line breaks itself. With position 40 and
        // length 5 the file needs at least 46 bytes and a newline at index 45.
        if (position + length + 1 > bytes.size() || bytes[position + length] != '\n') {
            ok = false;
            break;
        }
        box.text = bytes.substr(position, length);
        position += length + 1;
        boxes.push_back(box);
    }
    // A missing or empty file counts as well formed and yields no boxes.
    if (wellFormed) *wellFormed = ok;
    return boxes;
}

std::vector<BoxRecord> readBoxes(const std::string& path) {
    bool wellFormed = true;
    std::vector<BoxRecord> boxes = readBoxRecords(path, &wellFormed);
    EXPECT_TRUE(wellFormed) << "a box record in " << path << " breaks the format";
    return boxes;
}

}  // namespace testing
}  // namespace pnd
