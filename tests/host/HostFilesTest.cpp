// Host platform layer: text-mode translation, backslash paths, files and
// wildcard scans.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/Scratch.h"

using namespace pnd;
using pnd::testing::readFile;
using pnd::testing::ScratchDirectory;
using pnd::testing::writeFile;

namespace {

// Reads through the translating stream, so the result is what a user of text mode sees and not the
// bytes on disk. A file that does not open gives a marker text, so it cannot pass for an empty
// one.
std::string readAllText(const char* path) {
    FILE* f = platform::openTextFile(path, "r");
    if (!f) return "<unopened>";
    std::string text;
    int c;
    while ((c = fgetc(f)) != EOF) text += (char)c;
    fclose(f);
    return text;
}

struct ReadCase {
    std::string onDisk;
    std::string read;
};

// A CR is dropped only directly before an LF, so CR CR LF gives CR LF, the first CR being plain
// data. Ctrl-Z (0x1A) ends the text at once and hides what follows it.
TEST(HostPlatformTextFile, ReadsTheWayWindowsTextModeDoes) {
    ScratchDirectory scratch;
    // The CR becomes byte 4095, the last of a 4096-byte block, and its LF starts the next block.
    // The case with z in place of the LF checks that a CR held back at the edge is still
    // delivered.
    const std::string longLine(4095, 'x');  // puts a CR LF across the read-ahead's edge
    const ReadCase cases[] = {
        {"a\r\nb\r\n", "a\nb\n"},
        {"a\rb\n", "a\rb\n"},
        {"a\r", "a\r"},
        {"\r\r\n", "\r\n"},
        {"\r\n\r\n", "\n\n"},
        {"a\x1A" "b\r\n", "a"},
        {"\x1A", ""},
        {"a\r\x1A", "a\r"},
        {longLine + "\r\nz", longLine + "\nz"},
        {longLine + "\rz", longLine + "\rz"},
        {"", ""},
    };
    for (const ReadCase& c : cases) {
        writeFile("t.txt", c.onDisk);
        EXPECT_EQ(c.read, readAllText("t.txt")) << "on disk: " << c.onDisk.substr(0, 20);
    }
}

// Each LF is translated without regard to what stands before it: one that already follows a CR
// gets another, so "two" is stored with CR CR LF.
TEST(HostPlatformTextFile, WritesLineFeedsAsCrLfInEveryWritingMode) {
    ScratchDirectory scratch;
    FILE* f = platform::openTextFile("t.txt", "w");
    ASSERT_NE(nullptr, f);
    fputs("one\ntwo\r\n", f);
    fprintf(f, "%s\n", std::string(5000, 'y').c_str());  // larger than one write chunk
    fclose(f);
    EXPECT_EQ("one\r\ntwo\r\r\n" + std::string(5000, 'y') + "\r\n", readFile("t.txt"));

    writeFile("a.txt", "old\r\n");
    f = platform::openTextFile("a.txt", "a");
    ASSERT_NE(nullptr, f);
    fputs("new\n", f);
    fclose(f);
    EXPECT_EQ("old\r\nnew\r\n", readFile("a.txt"));
}

// On disk the first line takes bytes 0 to 6, "second" takes 7 to 12, Ctrl-Z is byte 13 and "third"
// starts at byte 14.
TEST(HostPlatformTextFile, LinesReadWithFgetsAndSeekPassesControlZ) {
    ScratchDirectory scratch;
    writeFile("t.txt", "first\r\nsecond\x1Athird\r\n");
    FILE* f = platform::openTextFile("t.txt", "r");
    ASSERT_NE(nullptr, f);
    char line[64];
    ASSERT_NE(nullptr, fgets(line, sizeof line, f));
    EXPECT_STREQ("first\n", line);
    ASSERT_NE(nullptr, fgets(line, sizeof line, f));
    EXPECT_STREQ("second", line);
    // The text ended at Ctrl-Z, so there is no character left and fgets gives null as at the end
    // of a file.
    EXPECT_EQ(nullptr, fgets(line, sizeof line, f));
    // A seek clears the Ctrl-Z stop: positions are raw byte offsets.
    ASSERT_EQ(0, fseek(f, 14, SEEK_SET));
    ASSERT_NE(nullptr, fgets(line, sizeof line, f));
    EXPECT_STREQ("third\n", line);
    fclose(f);
}

TEST(HostPlatformTextFile, UpdateModeReadsThenWritesAtTheRawPosition) {
    ScratchDirectory scratch;
    writeFile("t.txt", "ab\r\ncd\r\n");
    FILE* f = platform::openTextFile("t.txt", "r+");
    ASSERT_NE(nullptr, f);
    char line[16];
    ASSERT_NE(nullptr, fgets(line, sizeof line, f));
    EXPECT_STREQ("ab\n", line);
    // Positions count bytes on disk: the three characters just read took four bytes.
    EXPECT_EQ(4, ftell(f));
    ASSERT_EQ(0, fseek(f, 4, SEEK_SET));
    EXPECT_EQ('c', fgetc(f));
    // C asks for a positioning call between a read and a write on an update stream. This one also
    // moves to the end, byte 8, and the three characters written there take four bytes, hence 12.
    ASSERT_EQ(0, fseek(f, 0, SEEK_END));
    EXPECT_EQ(8, ftell(f));
    fputs("ef\n", f);
    EXPECT_EQ(12, ftell(f));
    fclose(f);
    EXPECT_EQ("ab\r\ncd\r\nef\r\n", readFile("t.txt"));
}

// A log keeps its descriptor between lines; each line still goes to the file
// that its name names when it is written.
TEST(HostPlatformTextFile, AppendedLinesReachTheFileTheNameNamesNow) {
    ScratchDirectory scratch;
    std::string log = scratch.file("jinstall.log");
    // Opens and closes by name for each line. A failed ASSERT in here leaves the lambda, not the
    // test around it.
    auto append = [&](const char* line) {
        FILE* file = platform::openTextFile(log.c_str(), "a");
        ASSERT_NE(nullptr, file);
        fputs(line, file);
        EXPECT_EQ(0, fclose(file));
    };
    append("a\n");
    append("b\n");
    EXPECT_EQ("a\r\nb\r\n", readFile(log));
    // A descriptor kept from the first two appends would still lead to the renamed file, so the
    // next append has to create a new file under the old name.
    ASSERT_EQ(0, rename(log.c_str(), (log + ".old").c_str()));
    append("c\n");
    EXPECT_EQ("c\r\n", readFile(log));
    EXPECT_EQ("a\r\nb\r\n", readFile(log + ".old"));
    // Now the name exists again but names another file, so it is not enough to check that it
    // exists.
    ASSERT_EQ(0, unlink(log.c_str()));
    writeFile(log, "new\r\n");
    append("d\n");
    EXPECT_EQ("new\r\nd\r\n", readFile(log));
    // Opened to write, the file is truncated as ever; appends follow its end.
    FILE* truncated = platform::openTextFile(log.c_str(), "w");
    ASSERT_NE(nullptr, truncated);
    EXPECT_EQ(0, fclose(truncated));
    // The eight bytes from before are gone. An append at the old offset would leave a gap in front
    // of this line.
    append("e\n");
    EXPECT_EQ("e\r\n", readFile(log));
}

TEST(HostPlatformTextFile, MissingFileAndBadModeGiveNull) {
    ScratchDirectory scratch;
    EXPECT_EQ(nullptr, platform::openTextFile("missing.txt", "r"));
    EXPECT_EQ(nullptr, platform::openTextFile("x.txt", "q"));
    // The backslash counts as a separator, so this fails for want of a directory instead of
    // creating a file with a backslash in its name.
    EXPECT_EQ(nullptr, platform::openTextFile("nodir\\x.txt", "w"));
}

TEST(HostPlatformFiles, BackslashesBecomeSlashes) {
    ScratchDirectory scratch;
    ASSERT_TRUE(platform::makeDirectory("sub"));
    ASSERT_TRUE(platform::makeDirectory("sub\\inner"));
    FILE* f = platform::openTextFile("sub\\inner\\t.txt", "w");
    ASSERT_NE(nullptr, f);
    fputs("x\n", f);
    fclose(f);
    EXPECT_EQ("x\r\n", readFile("sub/inner/t.txt"));
    f = platform::openBinaryFile((scratch.path() + "\\sub\\inner\\t.txt").c_str(), "rb");
    ASSERT_NE(nullptr, f);
    fclose(f);
    EXPECT_TRUE(platform::fileExists("sub\\inner\\t.txt"));
    EXPECT_TRUE(platform::fileExists("sub\\inner"));
    EXPECT_TRUE(platform::isDirectory("sub\\inner"));
    EXPECT_FALSE(platform::isDirectory("sub\\inner\\t.txt"));
    // The order of these steps matters: the directory can go only after its file has been deleted,
    // and the second delete of that file has nothing left to find.
    EXPECT_FALSE(platform::removeDirectory("sub\\inner"));  // not empty
    EXPECT_TRUE(platform::deleteFile("sub\\inner\\t.txt"));
    EXPECT_FALSE(platform::fileExists("sub\\inner\\t.txt"));
    EXPECT_FALSE(platform::deleteFile("sub\\inner\\t.txt"));
    EXPECT_FALSE(platform::deleteFile("sub\\inner"));  // a directory is not a file
    EXPECT_TRUE(platform::removeDirectory("sub\\inner"));
    ASSERT_TRUE(platform::changeDirectory("sub"));
    char here[4096];
    ASSERT_TRUE(platform::currentDirectory(here, sizeof here));
    EXPECT_EQ(scratch.path() + "/sub", here);
    EXPECT_TRUE(platform::changeDirectory(".."));
}

TEST(HostPlatformFiles, BinaryModeKeepsBytes) {
    ScratchDirectory scratch;
    FILE* f = platform::openBinaryFile("b.bin", "wb");
    ASSERT_NE(nullptr, f);
    fputs("a\nb\x1A\r\n", f);
    fclose(f);
    EXPECT_EQ("a\nb\x1A\r\n", readFile("b.bin"));
}

TEST(HostPlatformFiles, RenameRefusesAnExistingDestinationLikeWindows) {
    ScratchDirectory scratch;
    writeFile("from.txt", "from");
    writeFile("to.txt", "to");
    // POSIX rename would silently replace the destination, so the refusal has to come from the
    // platform layer. Both files stay, and the source is still there for the move below.
    EXPECT_FALSE(platform::renameFile("from.txt", "to.txt"));
    EXPECT_EQ("to", readFile("to.txt"));
    ASSERT_TRUE(platform::makeDirectory("d"));
    EXPECT_TRUE(platform::renameFile("from.txt", "d\\moved.txt"));
    EXPECT_EQ("from", readFile("d/moved.txt"));
    EXPECT_FALSE(platform::fileExists("from.txt"));
    EXPECT_FALSE(platform::renameFile("from.txt", "again.txt"));
}

TEST(HostPlatformFiles, CurrentDirectoryFailsWhenItDoesNotFit) {
    ScratchDirectory scratch;
    const size_t length = scratch.path().size();
    std::vector<char> buffer(length + 1, 'z');
    // The capacity counts the terminating zero, so length + 1 is the smallest that fits.
    EXPECT_TRUE(platform::currentDirectory(buffer.data(), length + 1));
    EXPECT_EQ(scratch.path(), buffer.data());
    EXPECT_FALSE(platform::currentDirectory(buffer.data(), length));
    // The successful call left a path here, so the empty text is the work of the failing one.
    EXPECT_EQ('\0', buffer[0]);
}

// Sorts the names, since a directory gives its entries in no fixed order; the byte order puts dots
// first and capitals before small letters. `opened` tells a scan that could not start from one
// without matches, as both give an empty list.
std::vector<std::string> scan(const char* pattern, bool* opened = nullptr) {
    std::vector<std::string> names;
    platform::DirectoryScan* s = platform::openDirectoryScan(pattern);
    if (opened) *opened = s != nullptr;
    if (!s) return names;
    char name[261];
    while (platform::nextDirectoryEntry(s, name, sizeof name)) names.push_back(name);
    platform::closeDirectoryScan(s);
    std::sort(names.begin(), names.end());
    return names;
}

struct ScanCase {
    const char* pattern;
    std::vector<std::string> names;
};

TEST(HostPlatformScan, WildcardsMatchNamesOnly) {
    ScratchDirectory scratch;
    ASSERT_TRUE(platform::makeDirectory("logs"));
    for (const char* name : {"a.log", "b.log", "ab.log", "c.txt", "x.logs", "UP.LOG", "noext"})
        writeFile(std::string("logs/") + name, "");
    // The directory part says where to look and is not in the results. A pattern must cover the
    // whole name, so *.log leaves out x.logs, and case counts. A ? takes one character, which
    // leaves out ab.log, while *.* also takes noext, which has no dot.
    const ScanCase cases[] = {
        {"logs\\*.log", {"a.log", "ab.log", "b.log"}},
        {"logs\\?.log", {"a.log", "b.log"}},
        {"logs\\a*", {"a.log", "ab.log"}},
        {"logs\\*.LOG", {"UP.LOG"}},
        {"logs\\*s", {"x.logs"}},
        {"logs\\c.txt", {"c.txt"}},
        {"logs\\*.zip", {}},
        {"logs\\*.*", {".", "..", "UP.LOG", "a.log", "ab.log", "b.log", "c.txt", "noext", "x.logs"}},
        {"logs\\*", {".", "..", "UP.LOG", "a.log", "ab.log", "b.log", "c.txt", "noext", "x.logs"}},
        {"logs\\*a*b*", {"ab.log"}},
    };
    for (const ScanCase& c : cases) EXPECT_EQ(c.names, scan(c.pattern)) << c.pattern;

    ASSERT_TRUE(platform::changeDirectory("logs"));
    EXPECT_EQ(std::vector<std::string>({"c.txt"}), scan("*.txt"));
    EXPECT_TRUE(platform::changeDirectory(".."));

    bool opened = true;
    EXPECT_TRUE(scan("missing\\*.log", &opened).empty());
    EXPECT_FALSE(opened);
}

TEST(HostPlatformScan, NameThatDoesNotFitEndsTheScan) {
    ScratchDirectory scratch;
    writeFile("longer-name.txt", "");
    platform::DirectoryScan* s = platform::openDirectoryScan("*.txt");
    ASSERT_NE(nullptr, s);
    // Room for seven characters and the zero, against a name of fifteen. The filling shows that
    // the failing call empties the buffer and does not hand out a shortened name.
    char name[8] = "zzzzzzz";
    EXPECT_FALSE(platform::nextDirectoryEntry(s, name, sizeof name));
    EXPECT_STREQ("", name);
    platform::closeDirectoryScan(s);
}

TEST(HostPlatformFiles, NoShortNamesOnTheHost) {
    ScratchDirectory scratch;
    char out[261] = "unchanged";
    EXPECT_FALSE(platform::shortPathName(scratch.path().c_str(), out, sizeof out));
    EXPECT_STREQ("", out);
}

}  // namespace
