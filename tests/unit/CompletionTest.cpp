// Completion: the manifest's files, the archives, the trace and its marker,
// the copy of the logs to the start directory.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "RunTestSupport.h"
#include "util/FileHelpers.h"

namespace fs = std::filesystem;

namespace pnd {
namespace testing {
namespace {

// Tests how an Installation finishes: it deletes the files named in the manifest, decides what
// happens to the trace and the error log, and copies the logs to the start directory. Each test
// lays out files in a scratch directory, calls one step or the whole of complete, and checks which
// files remain and what the logs say. The steps work on the working directory, so tests that move
// it call rememberWorkingDirectory before they make an Installation. The last tests check the
// order in which complete takes the steps.
void makeDirectory(const std::string& path) { fs::create_directories(fs::path(path)); }

// An empty name gives the directory with a trailing separator, which the start directory cases
// make use of.
std::string joined(const std::string& dir, const std::string& name) {
#ifdef _WIN32
    return dir + "\\" + name;
#else
    return dir + "/" + name;
#endif
}

// A set's files (name, content; the directories they need are made), the
// files that removing the installation's files deletes and those it keeps.
struct ManifestCase {
    const char* name;
    // Names use '/' on both platforms; the test cuts at the last one to find the directory to
    // make.
    std::vector<std::pair<std::string, std::string>> files;
    // May name directories as well as files, as META-INF shows; the same holds for kept, with lib
    // and docs.
    std::vector<std::string> gone;
    std::vector<std::string> kept;
};

// GoogleTest finds this by its name and prints the case's name where it would otherwise dump the
// object's bytes.
void PrintTo(const ManifestCase& c, std::ostream* out) { *out << c.name; }

class CompletionManifestSet : public ::testing::TestWithParam<ManifestCase> {};

TEST_P(CompletionManifestSet, DeletesTheListedFilesAndTheArchives) {
    const ManifestCase& c = GetParam();
    ScratchDirectory dir;
    for (const auto& [name, content] : c.files) {
        // For "docs/read me.txt" the part before the last '/' is "docs". A name without a '/'
        // needs no directory, and rfind would give npos for it.
        if (name.find('/') != std::string::npos)
            makeDirectory(dir.file(name.substr(0, name.rfind('/'))));
        writeFile(dir.file(name), content);
    }
    Installation run;
    run.removeInstallationFiles(true);
    for (const std::string& gone : c.gone)
        EXPECT_FALSE(fileExistsOnDisk(dir.file(gone))) << gone;
    for (const std::string& kept : c.kept) EXPECT_TRUE(fileExistsOnDisk(dir.file(kept))) << kept;
    // Entries that name a missing file, a directory or nothing are passed over without a report,
    // so no error log may appear.
    EXPECT_FALSE(fileExistsOnDisk(dir.file("errors.log")));
}

// A line longer than the reader's buffer arrives in pieces; the piece that
// follows the first 999 characters is no line of its own, though it starts
// with "Name: ". The lines before and after are read as usual.
const std::string LongComment = "X-Comment: " + std::string(999 - 11, 'c');
// Here "Name: " (6) and 993 letters fill the 999 characters exactly, so the next piece begins with
// "Name: victim.txt". This time the long line is itself an entry, unlike the comment above.
const std::string LongEntry = "Name: " + std::string(993, 'n');

// The first set fixes the form of an entry: "Name: " at the start of the line, in that case and
// with its blank. Blanks after the name are dropped, and a last line without a line end still
// counts. lib stays although it is listed and empty by then, while META-INF goes once its manifest
// was the last thing in it. install.jar and swingall.jar are deleted without being listed;
// other.jar stays.
INSTANTIATE_TEST_SUITE_P(
    Sets, CompletionManifestSet,
    ::testing::Values(
        ManifestCase{"ListedFilesGoDirectoriesStay",
                     {{"a.txt", "x"}, {"lib/util.jar", "x"}, {"docs/read me.txt", "x"},
                      {"kept.txt", "x"}, {"Name:util.jar", "x"}, {"indented.txt", "x"},
                      {"trail.txt", "x"}, {"install.jar", "x"}, {"swingall.jar", "x"},
                      {"other.jar", "x"},
                      {"META-INF/MANIFEST.MF",
                       "Manifest-Version: 1.0\r\n"
                       "\r\n"
                       "Name: a.txt\r\n"
                       "Name: lib/util.jar\r\n"
                       "Name: docs/read me.txt   \r\n"
                       "Name:util.jar\r\n"
                       " Name: indented.txt\r\n"
                       "name: kept.txt\r\n"
                       "Name: missing.txt\r\n"
                       "Name: lib\r\n"
                       "Name: \r\n"
                       "Name: trail.txt"}},
                     {"a.txt", "lib/util.jar", "docs/read me.txt", "trail.txt", "install.jar",
                      "swingall.jar", "META-INF/MANIFEST.MF", "META-INF"},
                     {"kept.txt", "Name:util.jar", "indented.txt", "other.jar", "lib", "docs"}},
        ManifestCase{"APieceOfALongLineDeletesNothing",
                     {{"victim.txt", "x"}, {"before.txt", "x"}, {"after.txt", "x"},
                      {"META-INF/MANIFEST.MF", "Name: before.txt\r\n" + LongComment +
                                                   "Name: victim.txt\r\n" + LongEntry +
                                                   "Name: victim.txt\r\nName: after.txt\r\n"}},
                     {"before.txt", "after.txt"},
                     {"victim.txt"}},
        ManifestCase{"MetaInfHoldingMoreStays",
                     {{"META-INF/MANIFEST.MF", "Name: a.txt\n"}, {"META-INF/INDEX.LIST", "x"}},
                     {"META-INF/MANIFEST.MF"},
                     {"META-INF/INDEX.LIST"}},
        ManifestCase{"WithoutManifestTheArchivesGoAllTheSame",
                     {{"install.jar", "x"}, {"swingall.jar", "x"}},
                     {"install.jar", "swingall.jar"},
                     {}}),
    [](const ::testing::TestParamInfo<ManifestCase>& info) { return std::string(info.param.name); });

// Entries that would reach outside the working directory are refused and
// reported; the files they name survive.
TEST(CompletionManifest, RefusesEntriesThatLeaveTheWorkingDirectory) {
    ScratchDirectory scratch;
    makeDirectory(scratch.file("set/sub"));
    writeFile(scratch.file("outside.txt"), "precious");
    writeFile(scratch.file("set/inside.txt"), "x");
    writeFile(scratch.file("set/sub/deep.txt"), "x");
    std::string outside = scratch.file("outside.txt");
    fs::current_path(scratch.file("set"));
    // Has to follow the change of directory, so that set, not the scratch directory, counts as the
    // working directory. outside.txt then lies one level above it, within reach of "../".
    rememberWorkingDirectory();

    // Both separators are tried on both platforms. "sub/../../outside.txt" goes down one level and
    // up two, so a check of the first element alone would miss it. The elements of dots followed
    // by a blank are there because Windows drops trailing dots and blanks from a name. The rest
    // are absolute, relative to a root or a drive, or on a share.
    const std::vector<std::string> refused = {
        "../outside.txt",
        "..\\outside.txt",
        "sub/../../outside.txt",
        "sub\\..\\..\\outside.txt",
        "./../outside.txt",
        ".. /outside.txt",
        "... \\outside.txt",
        outside,  // absolute
        "/outside.txt",
        "\\outside.txt",
        "\\\\server\\share\\outside.txt",
        "C:outside.txt",
        "c:\\outside.txt",
        "Z:" + outside,
    };
    // One good entry comes before the refused ones and one after them, so the test also shows that
    // a refusal doesn't end the reading of the manifest.
    std::string manifest = "Name: inside.txt\r\n";
    for (const std::string& name : refused) manifest += "Name: " + name + "\r\n";
    manifest += "Name: sub/deep.txt\r\n";
    makeDirectory(scratch.file("set/META-INF"));
    writeFile(scratch.file("set/META-INF/MANIFEST.MF"), manifest);

    {
        Installation run;
        run.removeInstallationFiles(true);
    }

    EXPECT_EQ(readFile(outside), "precious");
    EXPECT_FALSE(fileExistsOnDisk(scratch.file("set/inside.txt")));
    EXPECT_FALSE(fileExistsOnDisk(scratch.file("set/sub/deep.txt")));
    // One line for each refused entry, in the manifest's order and with the name as it was written
    // there.
    std::string expected;
    for (const std::string& name : refused) expected += "refusing to delete " + name + "\r\n";
    EXPECT_EQ(logLines(scratch.file("set/errors.log")), expected);
}

TEST(CompletionManifest, RefusalAlsoGoesToAnExistingTrace) {
    ScratchDirectory dir;
    makeDirectory(dir.file("META-INF"));
    writeFile(dir.file("META-INF/MANIFEST.MF"), "Name: ../x\n");
    // The file must exist to receive the line. As there is no jinstall.sem beside it, the log also
    // survives the successful outcome passed below and can be read.
    writeFile(dir.file("jinstall.log"), "");
    Installation run;
    run.removeInstallationFiles(true);
    EXPECT_EQ(logLines(dir.file("jinstall.log")), "refusing to delete ../x\r\n");
}

// One combination of files and outcome, with the state expected afterwards. logAfter is compared
// only if logRemains is true.
struct MarkerCase {
    bool logExists;
    bool markerExists;
    bool ok;
    bool logRemains;
    std::string logAfter;  // without time stamps
};

// With the marker present, the trace is deleted after a success and gets a closing line after a
// failure. Without the marker, the log is left as it was whatever the outcome. A marker without a
// log is removed and no log is created for it.
TEST(CompletionTrace, MarkerDecidesTheTrace) {
    const MarkerCase cases[] = {
        {true, true, true, false, ""},
        {true, true, false, true, "install ok: false\r\n"},
        {true, false, true, true, "user line\r\n"},
        {true, false, false, true, "user line\r\n"},
        {false, true, false, false, ""},
        {false, true, true, false, ""},
    };
    for (const MarkerCase& c : cases) {
        SCOPED_TRACE("log " + std::to_string(c.logExists) + " marker " +
                     std::to_string(c.markerExists) + " ok " + std::to_string(c.ok));
        ScratchDirectory dir;
        // A log without a marker starts with a line of its own, so that a change to it would show.
        // logLines drops the stamp, which leaves "user line".
        if (c.logExists)
            writeFile(dir.file("jinstall.log"), c.markerExists ? "" : "Thu Apr  6 09:05:17 2000 user line\r\n");
        if (c.markerExists) writeFile(dir.file("jinstall.sem"), "");
        Installation run;
        run.removeInstallationFiles(c.ok);
        // Checked in every case, so the marker has to go after a failure too.
        EXPECT_FALSE(fileExistsOnDisk(dir.file("jinstall.sem")));
        EXPECT_EQ(fileExistsOnDisk(dir.file("jinstall.log")), c.logRemains);
        if (c.logRemains) EXPECT_EQ(logLines(dir.file("jinstall.log")), c.logAfter);
    }
}

// A single character is enough to keep the file, and a file that is kept must not change.
TEST(CompletionErrorLog, OnlyAnEmptyErrorLogIsRemoved) {
    const struct {
        const char* content;
        bool remains;
    } cases[] = {{"", false}, {"x", true}, {"Thu Apr  6 09:05:17 2000 failed\r\n", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        ScratchDirectory dir;
        writeFile(dir.file("errors.log"), c.content);
        Installation run;
        run.removeEmptyErrorLog();
        EXPECT_EQ(fileExistsOnDisk(dir.file("errors.log")), c.remains);
        if (c.remains) EXPECT_EQ(readFile(dir.file("errors.log")), c.content);
    }
    // With no error log at all, the call must neither fail nor create one.
    ScratchDirectory none;
    Installation run;
    run.removeEmptyErrorLog();
    EXPECT_FALSE(fileExistsOnDisk(none.file("errors.log")));
}

// The start directory: a directory beside the working directory.
struct StartFixture {
    ScratchDirectory scratch;
    std::string working;
    std::string start;

    StartFixture() {
        makeDirectory(scratch.file("set"));
        makeDirectory(scratch.file("start"));
        // The order matters: the directory must exist before it is entered, and
        // rememberWorkingDirectory must run after the change. Members are made before this body
        // runs, so scratch is ready for use here.
        fs::current_path(scratch.file("set"));
        rememberWorkingDirectory();
        working = scratch.file("set");
        start = scratch.file("start");
    }
    std::string inWorking(const std::string& name) const { return joined(working, name); }
    std::string inStart(const std::string& name) const { return joined(start, name); }
};

TEST(CompletionLogCopy, CopiesTheLogsToAnotherStartDirectory) {
    StartFixture f;
    // Only the first line names the start directory, and the blanks behind it are dropped; "second
    // line" must have no effect.
    writeFile(f.inWorking("startdir.txt"), f.start + "  \r\nsecond line\r\n");
    writeFile(f.inWorking("errors.log"), "error line\r\n");
    writeFile(f.inWorking("jinstall.log"), "");
    writeFile(f.inWorking("custom.log"), "custom\r\n");
    writeFile(f.inWorking("pndpand.log"), "p");
    writeFile(f.inWorking("notes.txt"), "not a log");
    // An older file of the same name is there to be overwritten by the copy.
    writeFile(f.inStart("custom.log"), "older copy");

    Installation run;
    run.copyLogsToStartDirectory();

    EXPECT_EQ(readFile(f.inStart("errors.log")), "error line\r\n");
    EXPECT_EQ(readFile(f.inStart("custom.log")), "custom\r\n");
    EXPECT_EQ(readFile(f.inStart("pndpand.log")), "p");
    EXPECT_FALSE(fileExistsOnDisk(f.inStart("notes.txt")));
    // The two lines frame the copying in the working directory's trace. jinstall.log was created
    // empty above because the trace goes only to an existing file.
    EXPECT_EQ(logLines(f.inWorking("jinstall.log")),
              "cleaning up log files " + f.start + "\r\nfinished cleaning up log files\r\n");
    // The copy of the trace was taken before the closing line.
    EXPECT_EQ(logLines(f.inStart("jinstall.log")), "cleaning up log files " + f.start + "\r\n");
}

TEST(CompletionLogCopy, LeavesAnEmptyPndpandLogBehind) {
    StartFixture f;
    writeFile(f.inWorking("startdir.txt"), f.start + "\n");
    writeFile(f.inWorking("pndpand.log"), "");
    writeFile(f.inWorking("errors.log"), "e");
    Installation run;
    // Takes the target as an argument, so this call tests the choice of files apart from the
    // reading of startdir.txt.
    run.copyLogFiles(f.start.c_str());
    EXPECT_FALSE(fileExistsOnDisk(f.inStart("pndpand.log")));
    EXPECT_TRUE(fileExistsOnDisk(f.inStart("errors.log")));
}

struct NoCopyCase {
    const char* name;
    // The first line of startdir.txt; may create what it names.
    std::function<std::string(const StartFixture&)> startLine;
};

// Other spellings of the working directory must be recognised as the same place, and a start
// directory that is missing, empty or too long must be left alone. In each case even the opening
// trace line is absent, so the decision comes before the first write.
TEST(CompletionLogCopy, CopiesNothingWhenTheStartDirectoryIsNoOther) {
    const NoCopyCase cases[] = {
        {"the working directory", [](const StartFixture& f) { return f.working; }},
        {"the working directory with a trailing separator",
         [](const StartFixture& f) { return joined(f.working, ""); }},
        {"the working directory with a dot", [](const StartFixture& f) { return f.working + "\\."; }},
        {"the working directory through its parent",
         [](const StartFixture& f) { return f.working + "\\..\\set"; }},
        {"the working directory with the other separator",
         [](const StartFixture& f) {
             std::string other = f.working;
             // Swaps each separator for the other one, so the same code gives a foreign spelling
             // on both platforms.
             for (char& c : other) c = c == '/' ? '\\' : c == '\\' ? '/' : c;
             return other;
         }},
        {"a missing directory",
         [](const StartFixture& f) { return joined(f.scratch.path(), "gone"); }},
        {"an empty line", [](const StartFixture&) { return std::string(); }},
        // Cut to 259 characters the line would name an existing directory.
        {"a start directory longer than a path",
         [](const StartFixture& f) {
             // Fills the path with x up to 259 characters, makes that directory and returns a line
             // of 299. If the line were cut instead of refused, the logs would land in a directory
             // that exists. It lies below the start directory, which is why the check at the end
             // of the loop accepts directories and objects to files.
             std::string prefix = joined(f.start, "");
             prefix += std::string(259 - prefix.size(), 'x');
             makeDirectory(prefix);
             return prefix + std::string(40, 'x');
         }},
#ifdef _WIN32
        {"the working directory in another case",
         [](const StartFixture& f) {
             std::string upper = f.working;
             // toupper is undefined for negative values, which a plain char can hold for a letter
             // outside ASCII; hence the cast.
             for (char& c : upper) c = (char)toupper((unsigned char)c);
             return upper;
         }},
#endif
    };
    for (const NoCopyCase& c : cases) {
        SCOPED_TRACE(c.name);
        StartFixture f;
        writeFile(f.inWorking("startdir.txt"), c.startLine(f) + "\r\n");
        writeFile(f.inWorking("jinstall.log"), "");
        writeFile(f.inWorking("errors.log"), "precious\r\n");
        Installation run;
        run.copyLogsToStartDirectory();
        // The content is compared, not just the file's presence, since a log copied onto itself
        // could end up empty.
        EXPECT_EQ(readFile(f.inWorking("errors.log")), "precious\r\n");
        EXPECT_EQ(readFile(f.inWorking("jinstall.log")), "");
        // Nothing anywhere below the start directory.
        for (const auto& entry : fs::recursive_directory_iterator(f.start))
            EXPECT_TRUE(entry.is_directory()) << entry.path();
    }
}

TEST(CompletionLogCopy, NothingWithoutStartdirTxt) {
    StartFixture f;
    writeFile(f.inWorking("jinstall.log"), "");
    Installation run;
    run.copyLogsToStartDirectory();
    // Without startdir.txt the step ends before it writes its opening line, although the trace
    // exists.
    EXPECT_EQ(readFile(f.inWorking("jinstall.log")), "");
}

// A full destination path of 260 characters is still copied and one of 261 is skipped, without
// holding up the other logs.
TEST(CompletionLogCopy, ALogWhoseDestinationPasses260CharactersIsSkipped) {
    for (size_t length : {260u, 261u}) {
        SCOPED_TRACE(length);
        StartFixture f;
        // inStart(".log") counts the directory, the separator and the ending, so the stem fills
        // what is left. With a start directory of 40 characters that is 45, and 215 letters bring
        // the path to 260.
        std::string name = std::string(length - f.inStart(".log").size(), 'l') + ".log";
        ASSERT_EQ(length, f.inStart(name).size());
        writeFile(f.inWorking(name), "x");
        writeFile(f.inWorking("errors.log"), "e");
        Installation run;
        run.copyLogFiles(f.start.c_str());
        EXPECT_TRUE(fileExistsOnDisk(f.inStart("errors.log")));
        EXPECT_EQ(length == 260, fileExistsOnDisk(f.inStart(name)));
        // Counting the entries also rules out a copy under a shortened name: two files at 260,
        // errors.log alone at 261.
        EXPECT_EQ(std::distance(fs::directory_iterator(f.start), fs::directory_iterator()),
                  length == 260 ? 2 : 1);
    }
}

// Each temporary file may be absent, as when an installation stops early, and complete must still
// remove the others.
TEST(CompletionStep, RemovesTheTemporaryFilesEvenWhenTheyWereNeverWritten) {
    const std::vector<std::vector<const char*>> present = {
        {}, {"changes.txt", "startdir.txt", "native.properties"}, {"native.properties"}};
    for (const auto& files : present) {
        ScratchDirectory dir;
        for (const char* f : files) writeFile(dir.file(f), "x");
        writeFile(dir.file("errors.log"), "");
        writeFile(dir.file("jinstall.log"), "");
        writeFile(dir.file("jinstall.sem"), "");
        Installation run;
        run.complete(false);
        for (const char* f : {"changes.txt", "native.properties", "errors.log", "jinstall.sem"})
            EXPECT_FALSE(fileExistsOnDisk(dir.file(f))) << f;
        // The hand-off at the end of the process deletes it.
        bool hadStartdir =
            std::find(files.begin(), files.end(), std::string("startdir.txt")) != files.end();
        EXPECT_EQ(hadStartdir, fileExistsOnDisk(dir.file("startdir.txt")));
        // A startdir.txt made here contains "x", which names no directory, so nothing is copied
        // and the trace has no lines about it.
        EXPECT_EQ(logLines(dir.file("jinstall.log")), "install ok: false\r\n");
    }
}

// Fixes the order inside complete. The outcome is written before the copy is taken, so the copied
// trace begins with it, and the empty error log is removed first, so it doesn't reach the start
// directory.
TEST(CompletionStep, CopiesTheFinalTraceAndLeavesStartdirTxtToTheHandOff) {
    StartFixture f;
    writeFile(f.inWorking("startdir.txt"), f.start + "\r\n");
    writeFile(f.inWorking("jinstall.log"), "");
    writeFile(f.inWorking("jinstall.sem"), "");
    writeFile(f.inWorking("errors.log"), "");
    Installation run;
    run.complete(false);
    EXPECT_EQ(logLines(f.inStart("jinstall.log")),
              "install ok: false\r\ncleaning up log files " + f.start + "\r\n");
    EXPECT_FALSE(fileExistsOnDisk(f.inStart("errors.log")));
    EXPECT_TRUE(fileExistsOnDisk(f.inWorking("startdir.txt")));
}

}  // namespace
}  // namespace testing
}  // namespace pnd
