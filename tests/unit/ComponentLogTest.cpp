/*
 * Checks the log files a Component writes and the time stamp that opens a log line. The log tests
 * make a ScratchDirectory first and the Component after it, call log methods with bare file names,
 * then look at what is on disk. logMessages turns the bytes of a log into a list of messages and
 * fails the test on a malformed line, so comparing lists checks the line format too. The
 * parameterized cases set which logs exist beforehand, because some methods write only to a file
 * that is already there. The stamp tests call the formatter directly with fixed times.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "core/Component.h"
#include "util/Timestamp.h"
#include "platform/platform.h"
#include "support/Scratch.h"

using pnd::testing::fileExistsOnDisk;
using pnd::testing::readFile;
using pnd::testing::ScratchDirectory;
using pnd::testing::writeFile;

namespace {

// The weekday and the month are capture groups 1 and 2, which shifts the group numbers of a
// pattern built around this one. A one-digit day is padded with a blank, not a zero, and the
// seconds may reach 69, so a leap second of 60 passes.
const char* const TimestampPattern =
    "(Sun|Mon|Tue|Wed|Thu|Fri|Sat) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
    "[ 123][0-9] [0-2][0-9]:[0-5][0-9]:[0-6][0-9] [0-9]{4}";

// The messages of a log as written on disk: every line must be the time
// stamp, one blank, the message and CR LF. Anything else fails the test.
std::vector<std::string> logMessages(const std::string& bytes) {
    std::vector<std::string> messages;
    std::regex line(std::string("^") + TimestampPattern + " ([^\r\n]*)\r\n");
    std::smatch match;
    std::string rest = bytes;
    while (!rest.empty()) {
        if (!std::regex_search(rest, match, line)) {
            ADD_FAILURE() << "not a log line: [" << rest << "]";
            // Without the break the loop would not end, since rest gets shorter only after a
            // match.
            break;
        }
        // The message is group 3, after the weekday and month groups of TimestampPattern. It has
        // to be copied before rest is assigned, because match holds iterators into rest.
        messages.push_back(match[3]);
        rest = match.suffix();
    }
    return messages;
}

typedef std::vector<std::string> Lines;

// The cases are positional literals, so the field order matters: the first two flags describe the
// disk before the call, the last two the disk after it.
struct LogCase {
    const char* name;
    std::function<void(pnd::Component&)> write;
    bool errorsLogExists;
    bool traceExists;
    Lines errorsLog;  // expected messages; a missing file has none
    Lines trace;      // jinstall.log
    // True when the file is there after the call, so it also holds for a file that existed
    // beforehand.
    bool errorsLogCreated;
    bool traceCreated;
};

// GoogleTest finds this function by argument-dependent lookup and prints the case name instead of
// a dump of the struct's bytes.
void PrintTo(const LogCase& c, std::ostream* os) { *os << c.name; }

class ComponentLogForms : public ::testing::TestWithParam<LogCase> {};

TEST_P(ComponentLogForms, WriteExactLinesToTheRightFiles) {
    const LogCase& c = GetParam();
    ScratchDirectory scratch;
    // The files start empty, so the lines found later come from the call under test.
    if (c.errorsLogExists) writeFile(scratch.file("errors.log"), "");
    if (c.traceExists) writeFile(scratch.file("jinstall.log"), "");
    pnd::Component component;
    c.write(component);

    EXPECT_EQ(c.errorsLogCreated, fileExistsOnDisk(scratch.file("errors.log")));
    EXPECT_EQ(c.traceCreated, fileExistsOnDisk(scratch.file("jinstall.log")));
    // An empty file and an absent one both give an empty list here, which is why existence is
    // compared separately. A list holding one empty string is different: it stands for one line
    // with an empty message.
    EXPECT_EQ(c.errorsLog, logMessages(readFile(scratch.file("errors.log"))));
    EXPECT_EQ(c.trace, logMessages(readFile(scratch.file("jinstall.log"))));
}

using C = pnd::Component;

// Three behaviours are told apart. appendLog creates its file; log, logValue and logFlag write
// only if the file exists; the logError methods create errors.log and repeat the message in
// jinstall.log only if that exists. Value and flag forms join their parts with one blank, and
// flags add a colon after the label. The last argument turns the case name into the test name, so
// names must be unique and free of blanks.
INSTANTIATE_TEST_SUITE_P(
    Cases, ComponentLogForms,
    ::testing::Values(
        LogCase{"appendLogCreates", [](C& c) { c.appendLog("jinstall.log", "Run started"); },
                false, false, {}, {"Run started"}, false, true},
        LogCase{"logWithoutFileCreatesNothing",
                [](C& c) { c.log("jinstall.log", "Run started"); }, false, false, {}, {}, false,
                false},
        LogCase{"logToExistingFile",
                [](C& c) {
                    c.log("jinstall.log", "one");
                    c.log("jinstall.log", "two");
                },
                false, true, {}, {"one", "two"}, false, true},
        LogCase{"messageIsNotAFormat",
                [](C& c) { c.appendLog("errors.log", "100% %s %d %n done"); }, false, false,
                {"100% %s %d %n done"}, {}, true, false},
        LogCase{"emptyMessage", [](C& c) { c.appendLog("errors.log", ""); }, false, false, {""},
                {}, true, false},
        LogCase{"logValueToTrace",
                [](C& c) { c.logValue("jinstall.log", "Found correct version of JVM:", "1.1.8"); },
                false, true, {}, {"Found correct version of JVM: 1.1.8"}, false, true},
        LogCase{"logValueWithoutFile",
                [](C& c) { c.logValue("jinstall.log", "label", "value"); }, false, false, {}, {},
                false, false},
        LogCase{"valueWithPercent",
                [](C& c) {
                    // Both parts carry percent signs, so using either one as a printf format would
                    // change the expected text.
                    c.logErrorValue("%s label", "%d value");
                },
                false, false, {"%s label %d value"}, {}, true, false},
        LogCase{"logErrorFlagTrue",
                [](C& c) { c.logErrorFlag("install ok", true); },
                false, false, {"install ok: true"}, {}, true, false},
        LogCase{"logFlagToTrace", [](C& c) { c.logFlag("jinstall.log", "is NT", true); }, false,
                true, {}, {"is NT: true"}, false, true},
        LogCase{"logFlagWithoutFile", [](C& c) { c.logFlag("jinstall.log", "is NT", true); },
                false, false, {}, {}, false, false},
        LogCase{"logErrorWithoutTrace",
                [](C& c) { c.logError("unable to get parameters"); },
                false, false, {"unable to get parameters"}, {}, true, false},
        LogCase{"logErrorWithTrace",
                [](C& c) { c.logError("unable to get parameters"); },
                false, true, {"unable to get parameters"}, {"unable to get parameters"}, true,
                true},
        LogCase{"logErrorValueWithTrace",
                [](C& c) {
                    c.logErrorValue("Unable to copy", "policy");
                },
                true, true, {"Unable to copy policy"}, {"Unable to copy policy"}, true, true},
        LogCase{"logErrorValueWithoutTrace",
                [](C& c) {
                    c.logErrorValue("Unable to copy", "policy");
                },
                false, false, {"Unable to copy policy"}, {}, true, false},
        LogCase{"logErrorFlagWithTrace",
                [](C& c) { c.logErrorFlag("install ok", false); },
                false, true, {"install ok: false"}, {"install ok: false"}, true, true},
        LogCase{"logErrorFlagWithoutTrace",
                [](C& c) { c.logErrorFlag("install ok", false); },
                false, false, {"install ok: false"}, {}, true, false}),
    [](const ::testing::TestParamInfo<LogCase>& info) { return std::string(info.param.name); });

TEST(ComponentLog, AppendsAfterExistingLinesKeepingBytes) {
    ScratchDirectory scratch;
    writeFile(scratch.file("errors.log"), "earlier\r\n");
    pnd::Component component;
    component.appendLog("errors.log", "later \xE9t\xE9");
    std::string bytes = readFile(scratch.file("errors.log"));
    ASSERT_EQ(0u, bytes.rfind("earlier\r\n", 0));
    // The older line has no time stamp and would fail logMessages, so its 9 bytes, seven letters
    // plus CR LF, are cut off first. The 0xE9 bytes must come back unconverted.
    EXPECT_EQ(Lines{"later \xE9t\xE9"}, logMessages(bytes.substr(9)));
}

TEST(ComponentLog, TimestampIsTwentyFourCharactersThenOneBlank) {
    ScratchDirectory scratch;
    pnd::Component component;
    component.appendLog("errors.log", "x");
    std::string bytes = readFile(scratch.file("errors.log"));
    // 24 characters of stamp, one blank, the one-letter message and CR LF make 28. Asserting this
    // first keeps the substr calls below within the string.
    ASSERT_EQ(28u, bytes.size());
    EXPECT_TRUE(std::regex_match(bytes.substr(0, 24), std::regex(TimestampPattern))) << bytes;
    EXPECT_EQ(" x\r\n", bytes.substr(24));
}

TEST(ComponentLog, BareNamesLandInTheWorkingDirectoryWhileCurrentIsElsewhere) {
    ScratchDirectory scratch;
    std::filesystem::create_directory(scratch.file("jvm"));
    writeFile(scratch.file("jinstall.log"), "");
    pnd::Component component;
    // The directory changes after the Component is made, and the bare names must still lead to the
    // scratch directory, not to jvm.
    ASSERT_TRUE(pnd::platform::changeDirectory("jvm"));
    component.logError("Unable to install JVM");
    component.log("jinstall.log", "traced");
    EXPECT_EQ(Lines{"Unable to install JVM"}, logMessages(readFile(scratch.file("errors.log"))));
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ((Lines{"Unable to install JVM", "traced"}),
              logMessages(readFile(scratch.file("jinstall.log"))));
    EXPECT_FALSE(fileExistsOnDisk(scratch.file("jvm/errors.log")));
    EXPECT_FALSE(fileExistsOnDisk(scratch.file("jvm/jinstall.log")));
}

TEST(ComponentLog, ALogThatCannotBeOpenedIsSkipped) {
    ScratchDirectory scratch;
    // A directory with the log's name makes opening it as a file fail; logError must then return
    // normally and leave the directory in place.
    std::filesystem::create_directory(scratch.file("errors.log"));
    pnd::Component component;
    component.logError("lost");
    EXPECT_TRUE(std::filesystem::is_directory(scratch.file("errors.log")));
    EXPECT_FALSE(fileExistsOnDisk(scratch.file("jinstall.log")));
}

TEST(ComponentLanguage, IsOneOfTheNineNames) {
    ScratchDirectory scratch;
    pnd::Component component;
    static const char* const names[] = {"english", "french",  "german",     "spanish", "polish",
                                        "japanese", "italian", "portuguese", "dutch"};
    bool known = false;
    // Only membership in the list is checked, by content and in lower case, not which language is
    // reported.
    for (const char* name : names) known = known || std::string(name) == component.languageName();
    EXPECT_TRUE(known) << component.languageName();
}

// ------------------------------------------------------------------ time stamp

struct StampCase {
    // The cases fill this as year, month from 1, day, hour, minute, second and weekday, where 0 is
    // Sunday.
    pnd::platform::LocalTime time;
    const char* expected;
};

class ComponentTimestamp : public ::testing::TestWithParam<StampCase> {};

TEST_P(ComponentTimestamp, HasTheClassicForm) {
    // 24 characters and the terminating zero.
    char out[25];
    // Filling the buffer keeps a terminator that was not written from being hidden by a zero byte
    // already there.
    memset(out, 'x', sizeof out);
    pnd::formatTimestamp(GetParam().time, out);
    EXPECT_STREQ(GetParam().expected, out);
}

// The weekday name comes from the field and is not computed: 29 February 2024 was a Thursday, yet
// weekday 0 gives Sun. Month 13 and weekday 7 become question marks, and the year 123456 is cut to
// 1234 to keep the length at 24.
INSTANTIATE_TEST_SUITE_P(
    Cases, ComponentTimestamp,
    ::testing::Values(StampCase{{2000, 4, 6, 9, 5, 17, 4}, "Thu Apr  6 09:05:17 2000"},
                      StampCase{{1999, 12, 31, 23, 59, 59, 5}, "Fri Dec 31 23:59:59 1999"},
                      StampCase{{2026, 1, 10, 0, 0, 0, 6}, "Sat Jan 10 00:00:00 2026"},
                      StampCase{{2024, 2, 29, 12, 30, 1, 0}, "Sun Feb 29 12:30:01 2024"},
                      StampCase{{2021, 6, 1, 7, 8, 9, 2}, "Tue Jun  1 07:08:09 2021"},
                      // Out-of-range fields never overrun the 25 bytes.
                      StampCase{{2000, 13, 6, 9, 5, 17, 7}, "??? ???  6 09:05:17 2000"},
                      StampCase{{123456, 4, 6, 9, 5, 17, 4}, "Thu Apr  6 09:05:17 1234"}));

// The clock's value is not known in advance, so only the shape is checked.
TEST(ComponentTimestamp, CurrentTimeHasTheClassicForm) {
    char out[25];
    pnd::logTimestamp(out);
    EXPECT_TRUE(std::regex_match(std::string(out), std::regex(TimestampPattern))) << out;
}

}  // namespace
