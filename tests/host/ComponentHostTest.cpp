// Host-only: the term.log echo (standard output captured through its file
// descriptor) and the boxes recorded in PND_HOST_BOXES.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "core/Component.h"
#include "core/StatusDisplay.h"
#include "platform/platform.h"
#include "shell/Launcher.h"
#include "shell/LauncherState.h"
#include "util/FileHelpers.h"
#include "support/Environment.h"
#include "support/Records.h"
#include "support/Scratch.h"

using pnd::testing::BoxRecord;
using pnd::testing::fileExistsOnDisk;
using pnd::testing::readBoxes;
using pnd::testing::readFile;
using pnd::testing::ScopedVariable;
using pnd::testing::ScratchDirectory;
using pnd::testing::writeFile;

namespace {

// Runs `body` with the process's standard output going to a file, and gives
// back what was written there.
template <typename Body>
std::string capturedStandardOutput(const std::string& file, Body body) {
    // Empties the stdio buffer first: text printed before this call and still buffered would
    // otherwise land in the capture file.
    fflush(stdout);
    int saved = dup(1);
    // O_TRUNC lets a test capture twice into the same file; the second result holds nothing of the
    // first.
    int target = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (saved < 0 || target < 0) {
        ADD_FAILURE() << "cannot redirect standard output";
        return "";
    }
    // Redirecting descriptor 1 itself catches whatever reaches standard output, whether through
    // stdio or by direct writes. Descriptor 1 then keeps the file open, so `target` can be closed
    // at once.
    dup2(target, 1);
    close(target);
    body();
    // Must come before the descriptor is put back, or lines still buffered would go to the real
    // standard output and be missing from the result.
    fflush(stdout);
    dup2(saved, 1);
    close(saved);
    return readFile(file);
}

// The shape of a ctime() stamp, 24 characters such as "Sun Jan  5 09:07:03 2020": the day is
// padded with a space. It holds two groups, day and month names, so a group appended after it is
// number 3.
const char* const StampPattern =
    "(Sun|Mon|Tue|Wed|Thu|Fri|Sat) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
    "[ 123][0-9] [0-2][0-9]:[0-5][0-9]:[0-6][0-9] [0-9]{4}";

// One logError call is expected to echo its message twice, once for each log that takes it. The
// value for jinstall.log adds a third line, and the flag for the absent jdebug.log adds none.
TEST(ComponentTermLogEcho, EchoesEveryWrittenLineWhileTermLogExists) {
    ScratchDirectory scratch;
    writeFile(scratch.file("term.log"), "");
    writeFile(scratch.file("jinstall.log"), "");
    std::string echoed = capturedStandardOutput(scratch.file("stdout.txt"), [] {
        pnd::Component component;
        component.logError("unable to get parameters");
        component.logValue("jinstall.log", "JVM:", "C:\\jre\\bin\\jrew.exe");
        component.logFlag("jdebug.log", "not written", true);  // no such file
    });
    std::regex line(std::string("^") + StampPattern + " ([^\n]*)\n");
    std::vector<std::string> messages;
    std::smatch match;
    std::string rest = echoed;
    // Takes one stamped line at a time off the front. Text that does not fit the pattern stays in
    // `rest` and fails the check after the loop.
    while (std::regex_search(rest, match, line)) {
        // `match` points into `rest`, so the message has to be copied out before `rest` is
        // replaced.
        messages.push_back(match[3]);
        rest = match.suffix();
    }
    EXPECT_EQ("", rest) << echoed;
    EXPECT_EQ((std::vector<std::string>{"unable to get parameters", "unable to get parameters",
                                        "JVM: C:\\jre\\bin\\jrew.exe"}),
              messages);

    // The echo is the same line as in the file, time stamp included.
    std::string errors = readFile(scratch.file("errors.log"));
    // Guards the `size() - 2` below, which would wrap around for an empty file.
    ASSERT_GE(errors.size(), 2u);
    // The file ends its line with CR LF, the echo with LF alone. A 24-character stamp, a space and
    // the 24-character message make 51 bytes in errors.log and 50 in the echo.
    EXPECT_EQ(errors.substr(0, errors.size() - 2) + "\n", echoed.substr(0, errors.size() - 1));
    // term.log is only a switch: its presence turns the echo on, and nothing is written to it.
    EXPECT_EQ("", readFile(scratch.file("term.log")));
}

TEST(ComponentTermLogEcho, NothingWithoutTermLog) {
    ScratchDirectory scratch;
    std::string echoed = capturedStandardOutput(scratch.file("stdout.txt"), [] {
        pnd::Component component;
        component.appendLog("errors.log", "quiet");
    });
    EXPECT_EQ("", echoed);
    // Shows that the line was written, so the silence above does not come from a failed write.
    EXPECT_NE("", readFile(scratch.file("errors.log")));
}

TEST(ComponentTermLogEcho, ALineThatCannotBeWrittenIsNotEchoed) {
    ScratchDirectory scratch;
    writeFile(scratch.file("term.log"), "");
    // A directory of that name keeps errors.log from being opened for writing.
    std::filesystem::create_directory(scratch.file("errors.log"));
    std::string echoed = capturedStandardOutput(scratch.file("stdout.txt"), [] {
        pnd::Component component;
        component.appendLog("errors.log", "lost");
    });
    EXPECT_EQ("", echoed);
}

// The current directory is jvm during both captures. Its own term.log has no effect, while one in
// the scratch directory turns the echo on, so the lookup does not follow a later change of
// directory.
TEST(ComponentTermLogEcho, TermLogCountsInTheWorkingDirectoryOnly) {
    ScratchDirectory scratch;
    std::filesystem::create_directory(scratch.file("jvm"));
    writeFile(scratch.file("jvm/term.log"), "");
    ASSERT_TRUE(pnd::platform::changeDirectory("jvm"));
    std::string echoed = capturedStandardOutput(scratch.file("stdout.txt"), [] {
        pnd::Component component;
        component.appendLog("errors.log", "not echoed");
    });
    EXPECT_EQ("", echoed);

    writeFile(scratch.file("term.log"), "");
    echoed = capturedStandardOutput(scratch.file("stdout.txt"), [] {
        pnd::Component component;
        component.appendLog("errors.log", "echoed");
    });
    EXPECT_NE(std::string::npos, echoed.find(" echoed\n")) << echoed;
}

// ------------------------------------------------------------------ boxes

class TestComponent : public pnd::Component {
public:
    explicit TestComponent(const char* name) { language.set(name); }
};

class ComponentBoxes : public ::testing::Test {
protected:
    // Both semaphore paths outlive a test. Left set, they would point a later test's boxes at a
    // scratch directory already gone.
    void TearDown() override {
        pnd::launcherState.installSemaphorePath.clear();
        pnd::showSemaphorePath().clear();
    }
    std::vector<BoxRecord> boxes() const { return readBoxes(boxes_); }

    // The order of these members matters: the path is built from the scratch directory and the
    // variable from the path. Destruction runs in reverse, so the variable is put back first.
    ScratchDirectory scratch_;
    std::string boxes_ = scratch_.file("boxes.txt");
    ScopedVariable boxesSetting_{"PND_HOST_BOXES", &boxes_};
};

TEST_F(ComponentBoxes, ErrorBoxIsSystemModalWithTheLocalizedHint) {
    TestComponent german("german");
    german.showError("Unable to start installer.");
    std::vector<BoxRecord> shown = boxes();
    ASSERT_EQ(1u, shown.size());
    EXPECT_EQ("Pindora Installer: Error", shown[0].caption);
    EXPECT_EQ("MB_OK|MB_ICONERROR|MB_SYSTEMMODAL", shown[0].style);
    // The literal is split after each \x escape because a following hex digit would join it:
    // "\xFCb" would be read as one longer number.
    EXPECT_EQ(
        "Unable to start installer.\n\nBitte \xFC"
        "berpr\xFC"
        "fen Sie die Dateien errors.log und jinstall.log f\xFC"
        "r n\xE4"
        "here Angaben zu diesem Problem.",
        shown[0].text);
}

// The message must never serve as a format string, so its percent signs come out as they went in.
// Japanese has no hint of its own and gets the English one; an empty message leaves the hint
// alone.
TEST_F(ComponentBoxes, MessageIsInsertedAsText) {
    TestComponent component("japanese");
    component.showError("Unable to open %s %d %n 100%");
    component.showError("");
    std::vector<BoxRecord> shown = boxes();
    ASSERT_EQ(2u, shown.size());
    EXPECT_EQ(std::string("Unable to open %s %d %n 100%") + pnd::errorBoxSuffix("english"),
              shown[0].text);
    EXPECT_EQ(pnd::errorBoxSuffix("english"), shown[1].text);
    // rfind with position 0 tests only the start of the text.
    EXPECT_EQ(0u, shown[1].text.rfind("\n\nPlease review", 0));
}

TEST_F(ComponentBoxes, LongMessageIsNotCut) {
    TestComponent component("polish");
    std::string message(5000, 'm');
    component.showError(message.c_str());
    std::vector<BoxRecord> shown = boxes();
    ASSERT_EQ(1u, shown.size());
    EXPECT_EQ(message + pnd::errorBoxSuffix("polish"), shown[0].text);
}

TEST_F(ComponentBoxes, EachBoxDeletesTheShowSemaphoreOfTheWorkingDirectory) {
    // Named at start-up, from the working directory.
    ASSERT_TRUE(pnd::buildSemaphorePaths(pnd::workingDirectory()));
    writeFile(scratch_.file("__pndshow.sem"), "");
    std::filesystem::create_directory(scratch_.file("jvm"));
    writeFile(scratch_.file("jvm/__pndshow.sem"), "");
    // Moves away after the paths were built: the boxes must still delete the semaphore in the
    // scratch directory and leave the one of the same name in jvm.
    ASSERT_TRUE(pnd::platform::changeDirectory("jvm"));
    TestComponent component("english");
    component.showError("first");
    EXPECT_FALSE(fileExistsOnDisk(scratch_.file("__pndshow.sem")));
    EXPECT_TRUE(fileExistsOnDisk(scratch_.file("jvm/__pndshow.sem")));
    component.showError("second");  // nothing left to delete, still shown
    // Created again so that the deletion by showMessage can be told from the earlier one by
    // showError.
    writeFile(scratch_.file("__pndshow.sem"), "");
    component.showMessage("third");
    EXPECT_FALSE(fileExistsOnDisk(scratch_.file("__pndshow.sem")));
    EXPECT_EQ(3u, boxes().size());
}

// Unlike showError, showMessage adds no hint, is not system modal and carries the warning icon.
TEST_F(ComponentBoxes, InformationalBoxShowsTheTextUnchanged) {
    TestComponent component("french");
    component.showMessage("Open installapp2.html in your browser. 100%");
    std::vector<BoxRecord> shown = boxes();
    ASSERT_EQ(1u, shown.size());
    EXPECT_EQ("Pindora Installer", shown[0].caption);
    EXPECT_EQ("MB_OK|MB_ICONWARNING", shown[0].style);
    EXPECT_EQ("Open installapp2.html in your browser. 100%", shown[0].text);
}

}  // namespace
