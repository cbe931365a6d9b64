/*
 * These tests run the path, copy, version and change-note helpers against real files in a scratch
 * directory, which is also the current directory, so bare names in the calls reach the files laid
 * there. They check the edges: texts one character too long, sources that cannot be read, and a
 * file copied onto itself. A helper that fails must return false and leave existing files as they
 * were. The last test covers the platform call that flushes a file to disk.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>

#include "platform/platform.h"
#include "support/Scratch.h"
#include "util/FileHelpers.h"

using pnd::testing::fileExistsOnDisk;
using pnd::testing::readFile;
using pnd::testing::ScratchDirectory;
using pnd::testing::writeFile;

namespace {

struct JoinCase {
    const char* reported;
    const char* expected;
};

class FileHelpersDirectoryForJoining : public ::testing::TestWithParam<JoinCase> {};

// The result is meant for a join that puts in its own backslash, so "C:\" becomes "C:" and gives
// "C:\name" again. An empty directory becomes "." because "\name" would mean the root of the
// drive. Just one backslash is taken off, and a forward slash is left alone.
TEST_P(FileHelpersDirectoryForJoining, RemovesOneTrailingBackslashOrFallsBackToDot) {
    // Room for 260 characters and the closing zero. The helper changes the text in place, so it
    // needs a writable copy of the case.
    char text[261];
    strcpy(text, GetParam().reported);
    pnd::directoryForJoining(text, sizeof text);
    EXPECT_STREQ(GetParam().expected, text);
}

INSTANTIATE_TEST_SUITE_P(Cases, FileHelpersDirectoryForJoining,
                         ::testing::Values(JoinCase{"C:\\", "C:"},
                                           JoinCase{"C:\\Sets\\Pindora", "C:\\Sets\\Pindora"},
                                           JoinCase{"\\\\server\\share\\", "\\\\server\\share"},
                                           JoinCase{"C:\\odd\\\\", "C:\\odd\\"},
                                           JoinCase{"/tmp/set", "/tmp/set"},
                                           JoinCase{"", "."}));

TEST(FileHelpersCurrentDirectory, JoinedNameReachesTheCurrentDirectory) {
    ScratchDirectory scratch;
    pnd::PathText directory;
    pnd::currentDirectory(directory);
    ASSERT_FALSE(directory.empty());
    // joinPath adds a backslash itself, so one left here would be doubled.
    EXPECT_NE('\\', directory.last());

    pnd::PathText joined;
    ASSERT_TRUE(pnd::joinPath(joined, directory.c_str(), "joined.txt"));
    FILE* file = pnd::platform::openBinaryFile(joined.c_str(), "wb");
    ASSERT_NE(nullptr, file);
    fclose(file);
    // Looks for the file by its scratch path, which shows that the joined name points at the
    // current directory and not just that some file could be opened.
    EXPECT_TRUE(fileExistsOnDisk(scratch.file("joined.txt")));
}

TEST(FileHelpersCurrentDirectory, DirectoryThatDoesNotFitGivesDot) {
    ScratchDirectory scratch;
    // Holds three characters and the closing zero, too few for the scratch directory's path. The
    // fallback "." still names the current directory, which a path cut short would not.
    char small[4];
    pnd::currentDirectory(small, sizeof small);
    EXPECT_STREQ(".", small);
}

TEST(FileHelpersJoinPath, JoinsWithOneBackslashAndNeverCuts) {
    pnd::PathText out;
    EXPECT_TRUE(pnd::joinPath(out, "C:", "pnd.control"));
    EXPECT_STREQ("C:\\pnd.control", out.c_str());

    std::string directory(250, 'd');
    EXPECT_TRUE(pnd::joinPath(out, directory.c_str(), "123456789"));  // 260 characters
    // 250 characters, the backslash and 9 more make exactly 260, the most a PathText holds. One
    // more character fails and empties the result, so a caller cannot go on with a shortened path.
    EXPECT_EQ(260u, out.size());
    EXPECT_FALSE(pnd::joinPath(out, directory.c_str(), "1234567890"));
    EXPECT_STREQ("", out.c_str());
}

TEST(FileHelpersWorkingFilePath, BareNamesGoToTheWorkingDirectory) {
    ScratchDirectory scratch;
    std::string working = pnd::workingDirectory();
    ASSERT_FALSE(working.empty());

    pnd::PathText out;
    ASSERT_TRUE(pnd::workingFilePath("errors.log", out));
    EXPECT_EQ(working + "\\errors.log", out.c_str());
    ASSERT_TRUE(pnd::workingFilePath("C:\\jre\\bin\\java.exe", out));
    EXPECT_STREQ("C:\\jre\\bin\\java.exe", out.c_str());
    // Any backslash in the name means that it is not bare: even this relative path comes back
    // unchanged, without the working directory in front.
    ASSERT_TRUE(pnd::workingFilePath("META-INF\\MANIFEST.MF", out));
    EXPECT_STREQ("META-INF\\MANIFEST.MF", out.c_str());

    std::string tooLong(300, 'n');
    EXPECT_FALSE(pnd::workingFilePath(tooLong.c_str(), out));
    EXPECT_STREQ("", out.c_str());
}

// ------------------------------------------------------------------ copyFile

std::string patternBytes(size_t size) {
    std::string bytes(size, '\0');
    // A fixed seed gives the same bytes at every run.
    unsigned state = 12345;
    for (size_t i = 0; i < size; ++i) {
        state = state * 1103515245u + 12345u;
        // The low byte of this generator repeats every 256 steps, while bits 16 to 23 repeat only
        // after 2^24, more than the largest size tested. A chunk written twice or in the wrong
        // place therefore changes the content.
        bytes[i] = (char)(state >> 16);
    }
    // Bytes that text mode would change must pass unchanged.
    if (size >= 4) bytes.replace(0, 4, "\r\n\x1A\n");
    return bytes;
}

class FileHelpersCopyFileSize : public ::testing::TestWithParam<size_t> {};

TEST_P(FileHelpersCopyFileSize, DestinationIsAnExactCopy) {
    ScratchDirectory scratch;
    std::string bytes = patternBytes(GetParam());
    writeFile(scratch.file("source.bin"), bytes);
    writeFile(scratch.file("copy.bin"), std::string(1000000, 'x'));  // truncated by the copy

    EXPECT_TRUE(pnd::copyFile("source.bin", "copy.bin"));
    ASSERT_TRUE(fileExistsOnDisk(scratch.file("copy.bin")));
    std::string copied = readFile(scratch.file("copy.bin"));
    EXPECT_EQ(bytes.size(), copied.size());
    // Compared as a truth value, so that a failure does not print both files, which can be over a
    // million bytes each. The sizes are compared first and give the readable hint.
    EXPECT_TRUE(bytes == copied);
    EXPECT_TRUE(bytes == readFile(scratch.file("source.bin")));
}

// Empty; one byte; around one chunk; around a full batch of 20 chunks (at
// exactly 600,000 bytes a second read finds the end); 700,000 bytes in two
// batches; three batches.
INSTANTIATE_TEST_SUITE_P(Sizes, FileHelpersCopyFileSize,
                         ::testing::Values(0, 1, 29999, 30000, 30001, 599999, 600000, 600001,
                                           700000, 1234567));

TEST(FileHelpersCopyFile, MissingSourceLeavesTheDestinationAsItWas) {
    ScratchDirectory scratch;
    writeFile(scratch.file("copy.bin"), "keep me");
    EXPECT_FALSE(pnd::copyFile("missing.bin", "copy.bin"));
    // The source has to be found before the destination is touched; opening the destination first
    // would have emptied it.
    EXPECT_EQ("keep me", readFile(scratch.file("copy.bin")));
}

TEST(FileHelpersCopyFile, DestinationThatCannotBeCreatedFails) {
    ScratchDirectory scratch;
    writeFile(scratch.file("source.bin"), "payload");
    EXPECT_FALSE(pnd::copyFile("source.bin", "no-such-directory\\copy.bin"));

    std::filesystem::create_directory(scratch.file("taken"));
    // The destination names a directory. The copy must fail without removing or replacing it,
    // which a step that clears the way for the new file could do.
    EXPECT_FALSE(pnd::copyFile("source.bin", "taken"));
    EXPECT_TRUE(std::filesystem::is_directory(scratch.file("taken")));
    EXPECT_EQ("payload", readFile(scratch.file("source.bin")));
}

// A directory exists but cannot be read as a file: whether the open or the
// first read fails, no destination may stay behind.
TEST(FileHelpersCopyFile, UnreadableSourceLeavesNoDestination) {
    ScratchDirectory scratch;
    std::filesystem::create_directory(scratch.file("folder"));
    EXPECT_FALSE(pnd::copyFile("folder", "copy.bin"));
    EXPECT_FALSE(fileExistsOnDisk(scratch.file("copy.bin")));
}

// The working directory named again in startdir.txt in another spelling: the
// log copied "to the start directory" is the log itself, and opening it for
// writing would empty it.
TEST(FileHelpersCopyFile, NeverCopiesAFileOntoItselfUnderAnotherSpelling) {
    ScratchDirectory scratch;
    std::filesystem::create_directory(scratch.file("set"));
    writeFile(scratch.file("set/errors.log"), "the run's errors\r\n");
    // The absolute spellings need the scratch directory's full path, joined with the backslash
    // that the helpers use.
    const std::string full = scratch.path() + "\\set";
    const std::string spellings[] = {
        "set\\.\\errors.log",
        "set\\..\\set\\errors.log",
        "set\\\\errors.log",
        "set/errors.log",
        full + "\\errors.log",
        full + "\\.\\errors.log",
    };
    for (const std::string& spelling : spellings) {
        SCOPED_TRACE(spelling);
        // No two of these spellings are equal as text to the source's name, so comparing the names
        // would miss them; the files themselves have to be recognised as one.
        EXPECT_FALSE(pnd::copyFile("set\\errors.log", spelling.c_str()));
        EXPECT_EQ("the run's errors\r\n", readFile(scratch.file("set/errors.log")));
    }
    // Counts the directory's entries: the log is still the only one, so the refused copy left no
    // second file behind.
    EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(scratch.file("set")),
                               std::filesystem::directory_iterator()));
}

// A source that exists but cannot be opened or read must not cost the
// destination that was there: it is replaced only by a complete copy.
TEST(FileHelpersCopyFile, ExistingDestinationIsReplacedWholeAndNothingElseStays) {
    ScratchDirectory scratch;
    std::filesystem::create_directory(scratch.file("folder"));
    writeFile(scratch.file("copy.bin"), "keep me");
    // The source exists but is a directory, so a check for existence alone would let the copy
    // start.
    EXPECT_FALSE(pnd::copyFile("folder", "copy.bin"));
    EXPECT_EQ("keep me", readFile(scratch.file("copy.bin")));

    writeFile(scratch.file("source.bin"), "new bytes");
    EXPECT_TRUE(pnd::copyFile("source.bin", "copy.bin"));
    EXPECT_EQ("new bytes", readFile(scratch.file("copy.bin")));
    // No file of a temporary name is left beside it.
    EXPECT_EQ(3, std::distance(std::filesystem::directory_iterator(scratch.path()),
                               std::filesystem::directory_iterator()));
}

// ------------------------------------------------------------------ splitVersion

struct SplitCase {
    const char* version;
    const char* family;
    const char* micro;
};

class FileHelpersSplitVersion : public ::testing::TestWithParam<SplitCase> {};

TEST_P(FileHelpersSplitVersion, SplitsAtTheLastDotOfThreeOrMoreParts) {
    // Filled beforehand, so that a part the helper fails to write shows up in the comparison.
    pnd::VersionText family("garbage"), micro("garbage");
    EXPECT_TRUE(pnd::splitVersion(GetParam().version, family.buffer(), family.capacity(),
                                  micro.buffer(), micro.capacity()));
    // splitVersion wrote through the raw buffers, so both texts are brought up to date before they
    // are read.
    family.sync();
    micro.sync();
    EXPECT_STREQ(GetParam().family, family.c_str());
    EXPECT_STREQ(GetParam().micro, micro.c_str());
}

INSTANTIATE_TEST_SUITE_P(Cases, FileHelpersSplitVersion,
                         ::testing::Values(SplitCase{"1.2.2", "1.2", "2"},
                                           SplitCase{"1.1.8", "1.1", "8"},
                                           SplitCase{"1.2", "1.2", "0"},
                                           SplitCase{"1.3.0_01", "1.3", "0_01"},
                                           SplitCase{"1.2.2.1", "1.2.2", "1"},
                                           SplitCase{"1.2.", "1.2", ""},
                                           SplitCase{"..", ".", ""},
                                           SplitCase{"", "", "0"}));

TEST(FileHelpersSplitVersion, PartsTooLongForTheirBuffersAreCutNeverOverrun) {
    // Exact-size heap buffers, so that the sanitizer sees a single byte too many.
    char* family = new char[21];
    char* micro = new char[21];
    // The micro part has 22 digits and the buffer takes 20 and the closing zero. It is cut, and
    // false reports the cut, while the family is still complete.
    EXPECT_FALSE(pnd::splitVersion("1.2.3456789012345678901234", family, 21, micro, 21));
    EXPECT_STREQ("1.2", family);
    EXPECT_EQ(20u, strlen(micro));

    // Now the family is too long, 25 characters up to the last dot. Cutting it must not spoil the
    // micro, which is found in the full text.
    EXPECT_FALSE(pnd::splitVersion("12345678901234567890123.4.5", family, 21, micro, 21));
    EXPECT_EQ(20u, strlen(family));
    EXPECT_STREQ("5", micro);

    // The family fits once cut at the last dot, though the whole text does not.
    EXPECT_TRUE(pnd::splitVersion("123456789.1234567890.12", family, 21, micro, 21));
    // The family has 9 + 1 + 10 = 20 characters and just fits, while the whole version has 23.
    // Copying it all first and cutting afterwards would lose the end.
    EXPECT_STREQ("123456789.1234567890", family);
    EXPECT_STREQ("12", micro);
    // Reached even after a failed check, because the checks above are EXPECT and not ASSERT.
    delete[] family;
    delete[] micro;
}

// ------------------------------------------------------------------ noteChange

TEST(FileHelpersNoteChange, AppendsLinesWithCrLfAfterExistingOnes) {
    ScratchDirectory scratch;
    writeFile(scratch.file("changes.txt"), "earlier note\r\n");
    // The caller passes the text alone; noteChange adds the line end and keeps what the file
    // already holds.
    pnd::noteChange("JVM installed in C:\\Program Files\\JavaSoft\\JRE\\1.1");
    pnd::noteChange("moved identitydb.obj to identitydb.obj.001");
    EXPECT_EQ(
        "earlier note\r\n"
        "JVM installed in C:\\Program Files\\JavaSoft\\JRE\\1.1\r\n"
        "moved identitydb.obj to identitydb.obj.001\r\n",
        readFile(scratch.file("changes.txt")));
}

TEST(FileHelpersNoteChange, GoesToTheWorkingDirectoryWhileCurrentIsElsewhere) {
    ScratchDirectory scratch;
    std::filesystem::create_directory(scratch.file("jvm"));
    // Asserted, because without the change of directory both places would be the same and the test
    // would prove nothing.
    ASSERT_TRUE(pnd::platform::changeDirectory("jvm"));
    pnd::noteChange("first");
    // A percent sign must come through as it is, which it would not if the note were used as a
    // printf format.
    pnd::noteChange("100% done");
    EXPECT_EQ("first\r\n100% done\r\n", readFile(scratch.file("changes.txt")));
    EXPECT_FALSE(fileExistsOnDisk(scratch.file("jvm/changes.txt")));
}

}  // namespace

namespace {

TEST(PlatformFlushToDisk, FlushesAFileAndRefusesWhatIsNoFile) {
    ScratchDirectory scratch;
    writeFile(scratch.file("__pnd.control"), "jvmName=JRE\r\n");
    std::filesystem::create_directory(scratch.file("directory"));
    // The file has to be opened for this without being emptied, hence the check of its content
    // right after.
    EXPECT_TRUE(pnd::platform::flushFileToDisk("__pnd.control"));
    EXPECT_EQ("jvmName=JRE\r\n", readFile(scratch.file("__pnd.control")));
    // A missing file is refused, so a true result means that a file was there to flush.
    EXPECT_FALSE(pnd::platform::flushFileToDisk("missing.control"));
    EXPECT_FALSE(pnd::platform::flushFileToDisk("directory"));
}

}  // namespace
