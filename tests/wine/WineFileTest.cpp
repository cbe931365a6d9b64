// Files as Windows has them: text mode of the runtime, names without regard
// to case, wildcard scans, short names, associations.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "jvm/NativeProperties.h"
#include "platform/platform.h"
#include "run/Installation.h"
#include "support/Scratch.h"
#include "util/FileHelpers.h"
#include "wine/WineSupport.h"

namespace pnd {
namespace {

// Writes through the runtime's text mode but returns the bytes found on disk, so the caller sees
// what the translation made of each line feed. A file that can't be opened is recorded as a
// failure and gives an empty string; ASSERT would not compile here, since it returns without a
// value.
std::string writeText(const std::string& path, const char* mode, const std::string& text) {
    FILE* f = platform::openTextFile(path.c_str(), mode);
    EXPECT_NE(nullptr, f);
    if (!f) return "";
    fwrite(text.data(), 1, text.size(), f);
    // Closing flushes the stream's buffer; read back any earlier, the file could still lack its
    // text.
    fclose(f);
    return testing::readFile(path);
}

std::string readText(const std::string& path) {
    FILE* f = platform::openTextFile(path.c_str(), "r");
    if (!f) return "<none>";
    std::string text;
    // An int and not a char, so that the byte 0xFF stays distinct from EOF.
    int c;
    while ((c = fgetc(f)) != EOF) text += (char)c;
    fclose(f);
    return text;
}

TEST(WineTextFile, WritesCrLfAndAppends) {
    testing::ScratchDirectory scratch;
    std::string path = scratch.file("jinstall.log");
    EXPECT_EQ("one\r\ntwo\r\n", writeText(path, "w", "one\ntwo\n"));
    // Mode "a" keeps the two lines already there, while the "w" after it must drop all three. The
    // steps share one file, so their order matters.
    EXPECT_EQ("one\r\ntwo\r\nthree\r\n", writeText(path, "a", "three\n"));
    EXPECT_EQ("fresh\r\n", writeText(path, "w", "fresh\n"));
}

TEST(WineTextFile, ReadsCrLfAsLfAndStopsAtCtrlZ) {
    testing::ScratchDirectory scratch;
    // Only the pair CR LF becomes a line feed; a CR on its own stays. The byte 0x1A ends the text,
    // so nothing after it is read, and a file that starts with it reads as empty. The literal is
    // split after \x1A because the a of "after" would count as a hex digit.
    struct {
        std::string disk, read;
    } cases[] = {
        {"a\r\nb\r\n", "a\nb\n"},
        {"lone\rcr\n", "lone\rcr\n"},
        {"before\x1A" "after\r\n", "before"},
        {"\x1A", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        testing::writeFile(scratch.file("in.txt"), c.disk);
        EXPECT_EQ(c.read, readText(scratch.file("in.txt")));
    }
    EXPECT_EQ("<none>", readText(scratch.file("missing.txt")));
}

TEST(WineTextFile, BinaryModeKeepsBytes) {
    testing::ScratchDirectory scratch;
    // The mode is a plain "w" here and "rb" further down: both must open the file as binary. The
    // seven bytes include the two things that text mode would alter, a bare line feed and 0x1A.
    FILE* f = platform::openBinaryFile(scratch.file("b.bin").c_str(), "w");
    ASSERT_NE(nullptr, f);
    fwrite("x\ny\x1Az\r\n", 1, 7, f);
    fclose(f);
    EXPECT_EQ(std::string("x\ny\x1Az\r\n", 7), testing::readFile(scratch.file("b.bin")));
    f = platform::openBinaryFile(scratch.file("b.bin").c_str(), "rb");
    ASSERT_NE(nullptr, f);
    char bytes[16];
    // The buffer asks for 16 bytes, so a result of 7 shows that reading went past the 0x1A to the
    // true end and that CR LF stayed two bytes.
    EXPECT_EQ(7u, fread(bytes, 1, sizeof bytes, f));
    fclose(f);
}

TEST(WineFileNames, NamesMatchWithoutRegardToCase) {
    testing::ScratchDirectory scratch;
    testing::writeFile(scratch.file("Install.JAR"), "jar");
    // The bare name works because the scratch directory is also the current directory. The test
    // mixes relative and full names, so both forms are covered.
    EXPECT_TRUE(platform::fileExists("install.jar"));
    EXPECT_TRUE(platform::fileExists(scratch.file("INSTALL.jar").c_str()));
    EXPECT_FALSE(platform::isDirectory("install.jar"));
    // The source is named in a case that differs from the one on disk, and the new name is then
    // found in yet another.
    EXPECT_TRUE(platform::renameFile("INSTALL.JAR", "Swingall.jar"));
    EXPECT_TRUE(platform::fileExists("SWINGALL.JAR"));
    EXPECT_FALSE(platform::fileExists("install.jar"));
    // A rename onto an existing name fails and leaves both files.
    testing::writeFile(scratch.file("other.jar"), "other");
    EXPECT_FALSE(platform::renameFile("swingall.jar", "OTHER.JAR"));
    EXPECT_EQ("jar", testing::readFile(scratch.file("Swingall.jar")));
    EXPECT_TRUE(platform::deleteFile("swingALL.jar"));
    EXPECT_FALSE(platform::fileExists("Swingall.jar"));
    // A second delete of the same name reports false, so deleting a missing file is not taken as
    // success.
    EXPECT_FALSE(platform::deleteFile("Swingall.jar"));

    EXPECT_TRUE(platform::makeDirectory("META-INF"));
    // The directory already exists under a name that differs only in case, so creating it again
    // must fail.
    EXPECT_FALSE(platform::makeDirectory("meta-inf"));
    EXPECT_TRUE(platform::isDirectory("Meta-Inf"));
    // fileExists is true for directories as well; code that needs a plain file has to ask
    // isDirectory too.
    EXPECT_TRUE(platform::fileExists("META-inf"));
    testing::writeFile(scratch.file("META-INF\\MANIFEST.MF"), "m");
    EXPECT_FALSE(platform::removeDirectory("meta-inf"));  // not empty
    EXPECT_TRUE(platform::deleteFile("meta-inf\\manifest.mf"));
    // This succeeds only because the file inside was deleted one step earlier; the attempt before
    // that had to fail and leave the directory in place.
    EXPECT_TRUE(platform::removeDirectory("meta-inf"));
    EXPECT_FALSE(platform::fileExists("META-INF"));
}

TEST(WineFileNames, ChangesAndReportsCurrentDirectory) {
    testing::ScratchDirectory scratch;
    ASSERT_TRUE(platform::makeDirectory("jre"));
    ASSERT_TRUE(platform::changeDirectory("JRE"));
    char here[261];
    ASSERT_TRUE(platform::currentDirectory(here, sizeof here));
    // Compared without case because the directory was made as "jre" and entered as "JRE", and
    // either spelling may come back.
    EXPECT_TRUE(_stricmp((scratch.path() + "\\jre").c_str(), here) == 0) << here;
    EXPECT_TRUE(platform::changeDirectory(scratch.path().c_str()));
    // A failed change must leave the current directory where it was: the checks below still expect
    // the scratch path.
    EXPECT_FALSE(platform::changeDirectory("nowhere"));
    // One byte short of the path and its terminator: nothing, and false.
    char small[261];
    // The size counts the terminator. With a path of 20 characters, needed is 21: a size of 20
    // gives false and an empty string, 21 gives the whole path.
    size_t needed = scratch.path().size() + 1;
    ASSERT_LT(needed, sizeof small);
    EXPECT_FALSE(platform::currentDirectory(small, needed - 1));
    EXPECT_STREQ("", small);
    EXPECT_TRUE(platform::currentDirectory(small, needed));
    EXPECT_EQ(scratch.path(), small);
}

// A current directory whose name holds letters outside code page 1252 is
// given up for its short name, which the ANSI calls can take; one whose
// letters all stay, accented ones too, is kept as it is.
TEST(WineFileNames, CurrentDirectoryTheCodePageCannotSpellGivesWayToItsShortName) {
    // The table separates letters that code page 1252 has from those it lacks. The L with a stroke
    // matters most: it converts to a plain L without any "?", so looking for question marks in the
    // converted name would not reveal that it leads elsewhere.
    const struct {
        const wchar_t* name;
        bool shortened;
    } cases[] = {
        {L"plain", false},
        {L"J\x00F6rg", false},                            // the o with two dots is in 1252
        {L"\x041F\x0430\x043A\x0435\x0442", true},           // Cyrillic: '?' in 1252
        {L"\x0141\x00F3d\x017A", true},                     // the Polish L: a plain L in 1252
        {L"Long \x041F\x0430\x043A\x0435\x0442 name", true},  // short name of a long one
    };
    testing::ScratchDirectory scratch;
    for (const auto& c : cases) {
        // Widening char by char is right only for ASCII, which the scratch path is taken to be.
        // The narrowing in the trace below does lose letters, but it serves only the failure
        // message.
        std::wstring path(scratch.path().begin(), scratch.path().end());
        path += std::wstring(L"\\") + c.name;
        SCOPED_TRACE(std::string(path.begin(), path.end()));
        // The wide calls are needed because the ANSI ones could not spell some of these names.
        ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr));
        ASSERT_TRUE(SetCurrentDirectoryW(path.c_str()));
        wchar_t shortName[MAX_PATH];
        // The expected short name is asked of the system beforehand, so the test does not depend
        // on how short names are formed.
        ASSERT_NE(0u, GetShortPathNameW(path.c_str(), shortName, MAX_PATH));

        EXPECT_TRUE(platform::ensureAnsiCurrentDirectory());
        wchar_t wide[MAX_PATH];
        ASSERT_NE(0u, GetCurrentDirectoryW(MAX_PATH, wide));
        // The comparison is exact, case included: a name that the code page can spell has to stay
        // precisely as it was entered.
        EXPECT_TRUE(wcscmp(c.shortened ? shortName : path.c_str(), wide) == 0);
        // The ANSI name now leads to the directory.
        char here[261];
        ASSERT_TRUE(platform::currentDirectory(here, sizeof here));
        // Leaves the directory first; otherwise entering it through the ANSI name would prove
        // nothing.
        ASSERT_TRUE(platform::changeDirectory(scratch.path().c_str()));
        EXPECT_TRUE(platform::changeDirectory(here)) << here;
        // Goes back to the scratch directory so that the next case starts there. Windows also
        // refuses to remove a directory that is some process's current one, which would hinder the
        // clean-up.
        ASSERT_TRUE(platform::changeDirectory(scratch.path().c_str()));
    }
}

// Collects the names that match a pattern. A scan that could not be opened is null: the loop is
// skipped and the result is empty, just as for a pattern without matches. Sorting makes the result
// independent of the order in which the system lists files; it goes by byte value, so capitals
// come before small letters.
std::vector<std::string> scan(const std::string& pattern) {
    std::vector<std::string> names;
    platform::DirectoryScan* s = platform::openDirectoryScan(pattern.c_str());
    char name[261];
    while (s && platform::nextDirectoryEntry(s, name, sizeof name)) names.push_back(name);
    platform::closeDirectoryScan(s);
    std::sort(names.begin(), names.end());
    return names;
}

TEST(WineDirectoryScan, MatchesWildcardWithoutRegardToCase) {
    testing::ScratchDirectory scratch;
    // "log" has no dot and therefore must not match "*.LOG", while the three other spellings of
    // the extension must.
    for (const char* name : {"errors.log", "JINSTALL.LOG", "locale.Log", "notes.txt", "log"})
        testing::writeFile(scratch.file(name), "x");
    EXPECT_EQ((std::vector<std::string>{"JINSTALL.LOG", "errors.log", "locale.Log"}),
              scan(scratch.path() + "\\*.LOG"));
    // "*" also yields "." and "..", which the scan does not filter out, so a caller that walks a
    // directory must skip them itself.
    EXPECT_EQ((std::vector<std::string>{".", "..", "JINSTALL.LOG", "errors.log", "locale.Log", "log",
                                        "notes.txt"}),
              scan(scratch.path() + "\\*"));
    EXPECT_EQ(std::vector<std::string>{}, scan(scratch.path() + "\\*.jar"));
    EXPECT_EQ(std::vector<std::string>{}, scan(scratch.path() + "\\nodir\\*.log"));
}

TEST(WineDirectoryScan, NameThatDoesNotFitEndsScan) {
    testing::ScratchDirectory scratch;
    testing::writeFile(scratch.file("a-rather-long-name.log"), "x");
    platform::DirectoryScan* s = platform::openDirectoryScan((scratch.path() + "\\*.log").c_str());
    ASSERT_NE(nullptr, s);
    // The name has 22 characters and needs 23 bytes. It is not cut to the 8 available: the call
    // returns false and leaves an empty string, so a caller can't act on a shortened name that
    // might belong to another file.
    char name[8];
    EXPECT_FALSE(platform::nextDirectoryEntry(s, name, sizeof name));
    EXPECT_STREQ("", name);
    platform::closeDirectoryScan(s);
}

TEST(WineShortPath, GivesAnExistingEightDotThreeName) {
    testing::ScratchDirectory scratch;
    // The name contains spaces and is longer than eight characters, so it can't be its own short
    // form.
    ASSERT_TRUE(platform::makeDirectory("Java Runtime Environment"));
    testing::writeFile(scratch.file("Java Runtime Environment\\javaplugin.jar"), "x");
    std::string longPath = scratch.file("Java Runtime Environment\\javaplugin.jar");
    char shortPath[261];
    ASSERT_TRUE(platform::shortPathName(longPath.c_str(), shortPath, sizeof shortPath));
    std::string s = shortPath;
    EXPECT_EQ(std::string::npos, s.find(' ')) << s;
    EXPECT_EQ(std::string::npos, s.find("Java Runtime Environment")) << s;
    EXPECT_TRUE(platform::fileExists(shortPath));
    // Takes the part after the last backslash. At most 12 characters are allowed: eight, the dot
    // and three. "javaplugin.jar" has 14, so the file name has to be shortened as well as the
    // directory.
    std::string last = s.substr(s.rfind('\\') + 1);
    EXPECT_LE(last.size(), 12u) << s;
    // A file that does not exist has no short name, so the call fails instead of handing the long
    // one back.
    EXPECT_FALSE(platform::shortPathName(scratch.file("missing file.txt").c_str(), shortPath, sizeof shortPath));
    // Four bytes can't hold the path; the buffer comes back empty, although the calls before had
    // filled it.
    EXPECT_FALSE(platform::shortPathName(longPath.c_str(), shortPath, 4));
    EXPECT_STREQ("", shortPath);
}

// The full long form by which two spellings of a directory are compared: a
// short form, slashes, "." and ".." all give the long name the system keeps.
TEST(WineFullPath, GivesTheLongFormOfEverySpelling) {
    testing::ScratchDirectory scratch;
    std::string directory = scratch.file("My Set Directory");
    ASSERT_TRUE(platform::makeDirectory(directory.c_str()));
    char shortForm[261];
    ASSERT_TRUE(platform::shortPathName(directory.c_str(), shortForm, sizeof shortForm));
    std::string slashed = directory;
    for (char& c : slashed)
        if (c == '\\') c = '/';
    // The last spelling leaves the directory and enters it again, so ".." must be resolved and not
    // merely copied.
    const std::string spellings[] = {directory, shortForm, slashed, directory + "\\.",
                                     directory + "\\..\\My Set Directory"};
    for (const std::string& spelling : spellings) {
        SCOPED_TRACE(spelling);
        char full[261];
        ASSERT_TRUE(platform::fullPathName(spelling.c_str(), full, sizeof full));
        EXPECT_EQ(0, _stricmp(directory.c_str(), full)) << full;
    }
    // A path that does not exist is made full all the same.
    char full[261];
    // A relative path is completed with the current directory, here the scratch one. "missing\\.."
    // cancels out without either name being looked up, which leaves "other" directly below the
    // scratch directory.
    ASSERT_TRUE(platform::fullPathName("missing\\..\\other", full, sizeof full));
    EXPECT_EQ(0, _stricmp(scratch.file("other").c_str(), full)) << full;
    EXPECT_FALSE(platform::fullPathName(directory.c_str(), full, 5));
}

// Windows names one file in many ways: another case, the short form of a
// directory, a "." element. A start directory written so names the working
// directory, and a log copied there would be copied onto itself.
TEST(WineFileNames, CopyNeverTakesAFileOntoItselfUnderAnotherWindowsName) {
    testing::ScratchDirectory scratch;
    ASSERT_TRUE(platform::makeDirectory("Start Directory"));
    const std::string log = scratch.file("Start Directory\\errors.log");
    testing::writeFile(log, "the run's errors\r\n");
    char shortDirectory[261];
    ASSERT_TRUE(platform::shortPathName(scratch.file("Start Directory").c_str(), shortDirectory,
                                        sizeof shortDirectory));
    const std::string shortForm = shortDirectory;
    // Makes sure that the short form really differs from the long name; if it did not, two of the
    // spellings below would test nothing new.
    ASSERT_EQ(std::string::npos, shortForm.find("Start Directory")) << shortForm;
    const std::string spellings[] = {
        scratch.path() + "\\START DIRECTORY\\ERRORS.LOG",
        shortForm + "\\errors.log",
        shortForm + "\\.\\Errors.Log",
        scratch.path() + "/start directory/errors.log",
    };
    for (const std::string& spelling : spellings) {
        SCOPED_TRACE(spelling);
        // The copy must report false and leave the log whole. If the destination were opened for
        // writing without noticing that it is the source, the file would be emptied before it was
        // read.
        EXPECT_FALSE(copyFile(log.c_str(), spelling.c_str()));
        EXPECT_EQ("the run's errors\r\n", testing::readFile(log));
    }
    // Lists the whole directory, so any stray file that the refused copies had left would appear.
    EXPECT_EQ((std::vector<std::string>{".", "..", "errors.log"}),
              scan(scratch.file("Start Directory\\*")));
    // Another file of the directory is still copied.
    EXPECT_TRUE(copyFile(log.c_str(), (shortForm + "\\copy.log").c_str()));
    // Read back through the long name, which shows that the short form led to the same directory.
    EXPECT_EQ("the run's errors\r\n", testing::readFile(scratch.file("Start Directory\\copy.log")));
}

// A copy over an existing file keeps what Windows keeps of the file it
// replaces: its attributes. A destination that another program holds open
// without letting it be deleted is written in place, as it can be.
TEST(WineFileNames, CopyOverAFileKeepsItsAttributesAndReachesAHeldOne) {
    testing::ScratchDirectory scratch;
    testing::writeFile(scratch.file("source.log"), "new text\r\n");
    testing::writeFile(scratch.file("hidden.log"), "old\r\n");
    // The hidden attribute is the one checked after the copy, since a newly created file would not
    // carry it.
    ASSERT_TRUE(SetFileAttributesA(scratch.file("hidden.log").c_str(),
                                   FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_TRUE(copyFile(scratch.file("source.log").c_str(), scratch.file("hidden.log").c_str()));
    EXPECT_EQ("new text\r\n", testing::readFile(scratch.file("hidden.log")));
    EXPECT_TRUE(GetFileAttributesA(scratch.file("hidden.log").c_str()) & FILE_ATTRIBUTE_HIDDEN);

    // The old text is longer than the new one on purpose: written in place without cutting the
    // file, its tail would remain and the comparison below would fail.
    testing::writeFile(scratch.file("held.log"), "old text, longer than the new\r\n");
    // FILE_SHARE_DELETE is left out, so while this handle is open the file can't be deleted or
    // replaced by a rename. Writing is shared, which leaves the copy that one way.
    HANDLE held = CreateFileA(scratch.file("held.log").c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING, 0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    EXPECT_TRUE(copyFile(scratch.file("source.log").c_str(), scratch.file("held.log").c_str()));
    // The handle has to stay open until the copy is done; closed earlier, the file would be an
    // ordinary destination.
    CloseHandle(held);
    EXPECT_EQ("new text\r\n", testing::readFile(scratch.file("held.log")));
    // No temporary of the copy's own stays.
    EXPECT_EQ(std::vector<std::string>{}, scan(scratch.file("pnd*")));
}

// The document's program comes from its association (a case-owned one: the
// prefix associates .html with Wine's own browser).
TEST(WineFindExecutable, FindsAssociatedProgram) {
    testing::ScratchDirectory scratch;
    // Removes what an interrupted run may have left in the prefix, since the registry outlives the
    // test. The results are ignored because the keys are normally absent.
    RegDeleteTreeA(HKEY_CLASSES_ROOT, ".pndpage");
    RegDeleteTreeA(HKEY_CLASSES_ROOT, "PndTest.Page");
    std::string program = testing::standinPath("wineechoargs");
    ASSERT_EQ(0, testing::reg("add HKCR\\.pndpage /ve /d PndTest.Page /f"));
    // The command has quotes of its own around the program and around "%1", so that paths with
    // spaces stay whole; quoted() then wraps the entire value for the reg command line. Only the
    // program, without "%1", is expected back.
    ASSERT_EQ(0, testing::reg("add HKCR\\PndTest.Page\\shell\\open\\command /ve /d " +
                              testing::quoted("\"" + program + "\" \"%1\"") + " /f"));
    testing::writeFile(scratch.file("installapp2.pndpage"), "<html></html>");
    char found[261];
    // The document is named relative to the directory passed beside it.
    EXPECT_TRUE(platform::findExecutable("installapp2.pndpage", scratch.path().c_str(), found, sizeof found));
    EXPECT_TRUE(_stricmp(program.c_str(), found) == 0) << found;
    // The association exists, but the document does not, and that alone makes the search fail.
    EXPECT_FALSE(platform::findExecutable("missing.pndpage", scratch.path().c_str(), found, sizeof found));
    EXPECT_FALSE(platform::findExecutable("installapp2.pndpage", scratch.path().c_str(), found, 5));
    EXPECT_STREQ("", found);
    RegDeleteTreeA(HKEY_CLASSES_ROOT, ".pndpage");
    RegDeleteTreeA(HKEY_CLASSES_ROOT, "PndTest.Page");
}

TEST(WineSystem, ReportsLocaleVersionAndLocalTime) {
    // "C" is the locale that every C program starts with until it calls setlocale.
    EXPECT_STREQ("C", platform::localeName());
    unsigned long version = platform::windowsVersion();
    EXPECT_EQ(GetVersion(), version);
    EXPECT_EQ(0ul, version & 0x80000000ul);  // the NT family
    // The low byte holds the major version.
    EXPECT_GE(version & 0xFF, 5ul);

    SYSTEMTIME before, after;
    // The system's clock is read before and after the call, so the reported time has to lie
    // between the two. A direct comparison would fail whenever a second ticks over.
    GetLocalTime(&before);
    platform::LocalTime now;
    platform::localTime(&now);
    GetLocalTime(&after);
    // Packs a time into one number that sorts by time: 5 March 2024, 07:08:09 becomes
    // 20240305070809. The factor 100LL makes the sum 64 bits wide, as such a value does not fit
    // into 32.
    auto key = [](int y, int mo, int d, int h, int mi, int s) {
        return ((((y * 100LL + mo) * 100 + d) * 100 + h) * 100 + mi) * 100 + s;
    };
    long long got = key(now.year, now.month, now.day, now.hour, now.minute, now.second);
    EXPECT_LE(key(before.wYear, before.wMonth, before.wDay, before.wHour, before.wMinute, before.wSecond), got);
    EXPECT_GE(key(after.wYear, after.wMonth, after.wDay, after.wHour, after.wMinute, after.wSecond), got);
    // Either day is accepted, because midnight may fall between the two readings.
    EXPECT_TRUE(now.weekday == before.wDayOfWeek || now.weekday == after.wDayOfWeek);
}

// native.properties names the JVM's home in \uXXXX escapes of the Unicode
// values that the system's ANSI code page gives the path's bytes, since Java
// reads the file as Latin-1.
TEST(WineNativeProperties, CharactersBeyondAsciiFollowTheSystemCodePage) {
    testing::ScratchDirectory scratch;
    const std::string high = "\xE9\x80\xA3\xFC";
    wchar_t units[8];
    // The expected text is worked out with the system's own conversion, so the test holds under
    // any ANSI code page. The count may be lower than the number of bytes where a page joins
    // several into one character.
    int count = MultiByteToWideChar(CP_ACP, 0, high.data(), (int)high.size(), units, 8);
    ASSERT_GT(count, 0);
    std::string escaped;
    for (int i = 0; i < count; ++i) {
        char unit[8];
        snprintf(unit, sizeof unit, "\\u%04X", (unsigned)units[i]);
        escaped += units[i] < 0x80 ? std::string(1, (char)units[i]) : std::string(unit);
    }
    Installation installation;
    // The path goes in with backslashes and is expected with slashes, since a backslash starts an
    // escape in a Java properties file.
    pnd::writeNativeProperties(true, ("C:\\Java " + high + "\\jre").c_str());
    EXPECT_EQ("nativeJvmHomeDir=C:/Java " + escaped + "/jre\r\nnativeJvmInstalled=true\r\n",
              testing::readFile(scratch.file("native.properties")))
        << "code page " << GetACP();
}

}  // namespace
}  // namespace pnd
