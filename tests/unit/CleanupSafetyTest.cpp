// cleanup.exe's one decision: which directory it may remove. The facts are
// those of a user whose set was unpacked into the temporary directory and
// handed over by the launcher; each case changes one of them.
#include <gtest/gtest.h>

#include <string>

#include "cleanup/Cleanup.h"
#include "cleanup/RemovalSafety.h"

namespace {

using pnd::RemovalVerdict;
using namespace pnd::platform;

// Checks judgeRemoval, isAtOrAbove and directoryArgument against tables of inputs and expected
// answers. Each row of Cases is copied into a RemovalFacts whose temporary, kept and profiles
// fields are the same for every row, and the verdict that comes back is compared. The paths are
// plain texts about an imagined disk, and the kind of entry and the presence of the set's files
// are handed over as facts too, so no directory has to exist.
const char Temporary[] = "C:\\Users\\Ann\\AppData\\Local\\Temp";
const char Set[] = "C:\\Users\\Ann\\AppData\\Local\\Temp\\pnd1A2B";
// The closing null ends the list, since the pointer is handed over without a count. What lies
// above an entry is protected as well: C:\Users\Ann\AppData and C:\Users are not listed, yet their
// rows expect RefuseKept because they contain listed directories.
const char* const Kept[] = {Temporary,
                            "C:\\Users\\Ann\\Downloads",  // the start directory
                            "C:\\Windows",
                            "C:\\Windows\\system32",
                            "C:\\Users\\Ann",
                            "C:\\ProgramData",
                            "C:\\Program Files",
                            nullptr};

struct Case {
    const char* name;
    // The text whose form is judged. Rows such as Wildcard and Quoted pair a malformed text with a
    // good directory, so that RefuseForm can come from the text alone.
    const char* given;
    const char* directory;  // its full long form; "=" for the given text
    EntryKind kind;
    // Set means the program still runs from the directory to be removed and has to copy itself out
    // first (CopyFirst); Temporary means that it is the copy (RemoveFromCopy). In an otherwise
    // acceptable row another place, even META-INF below the set, gives RefuseStartedElsewhere.
    const char* programDirectory;
    // One of the two being false is enough for RefuseNotASet, provided no other refusal comes
    // first.
    bool hasLauncher, hasCleanupCopy;
    RemovalVerdict verdict;
};

const Case Cases[] = {
    {"FirstStartInsideTheSet", Set, "=", EntryDirectory, Set, true, true, pnd::CopyFirst},
    {"CopyInTheTemporaryDirectory", Set, "=", EntryDirectory, Temporary, true, true,
     pnd::RemoveFromCopy},
    {"ShortFormOfTheSet", "C:\\Users\\Ann\\AppData\\Local\\Temp\\PND1A2~1", Set, EntryDirectory,
     Set, true, true, pnd::CopyFirst},
    {"SetCaseDiffers", "c:\\users\\ann\\appdata\\local\\temp\\PND1A2B", Set, EntryDirectory,
     Temporary, true, true, pnd::RemoveFromCopy},
    {"DriveRoot", "C:\\", "=", EntryDirectory, "C:", true, true, pnd::RefuseRoot},
    {"DriveAlone", "C:", "C:\\", EntryDirectory, Temporary, true, true, pnd::RefuseRoot},
    {"DriveRootForwardSlash", "D:/", "D:\\", EntryDirectory, Temporary, true, true, pnd::RefuseRoot},
    {"Relative", "pnd1A2B", Set, EntryDirectory, Set, true, true, pnd::RefuseForm},
    {"DriveRelative", "C:pnd1A2B", Set, EntryDirectory, Set, true, true, pnd::RefuseForm},
    {"RootRelative", "\\Temp\\pnd1A2B", "C:\\Temp\\pnd1A2B", EntryDirectory, "C:\\Temp\\pnd1A2B",
     true, true, pnd::RefuseForm},
    {"Unc", "\\\\server\\share\\pnd1A2B", "=", EntryDirectory, Temporary, true, true,
     pnd::RefuseForm},
    {"DevicePath", "\\\\?\\C:\\Users\\Ann\\AppData\\Local\\Temp\\pnd1A2B", Set, EntryDirectory,
     Set, true, true, pnd::RefuseForm},
    {"Wildcard", "C:\\Users\\Ann\\AppData\\Local\\Temp\\pnd*", Set, EntryDirectory, Set, true,
     true, pnd::RefuseForm},
    {"QuestionMark", "C:\\Users\\Ann\\AppData\\Local\\Temp\\pnd1A2?", Set, EntryDirectory, Set,
     true, true, pnd::RefuseForm},
    {"DotDot", "C:\\Users\\Ann\\AppData\\Local\\Temp\\pnd1A2B\\..", Temporary, EntryDirectory,
     Temporary, true, true, pnd::RefuseForm},
    {"Dot", "C:\\Users\\Ann\\AppData\\Local\\Temp\\.\\pnd1A2B", Set, EntryDirectory, Temporary,
     true, true, pnd::RefuseForm},
    {"TrailingSeparator", "C:\\Users\\Ann\\AppData\\Local\\Temp\\pnd1A2B\\", Set, EntryDirectory,
     Set, true, true, pnd::RefuseForm},
    {"DoubledSeparator", "C:\\Users\\Ann\\AppData\\Local\\Temp\\\\pnd1A2B", Set, EntryDirectory,
     Set, true, true, pnd::RefuseForm},
    {"TrailingDot", "C:\\Users\\Ann\\AppData\\Local\\Temp\\pnd1A2B.", Set, EntryDirectory, Set,
     true, true, pnd::RefuseForm},
    {"Quoted", "\"C:\\Users\\Ann\\AppData\\Local\\Temp\\pnd1A2B\"", Set, EntryDirectory, Set,
     true, true, pnd::RefuseForm},
    {"StreamName", "C:\\Users\\Ann\\AppData\\Local\\Temp\\pnd1A2B::$DATA", Set, EntryDirectory,
     Set, true, true, pnd::RefuseForm},
    {"Empty", "", "", EntryMissing, Set, true, true, pnd::RefuseForm},
    {"Missing", Set, "=", EntryMissing, Temporary, false, false, pnd::RefuseMissing},
    {"AFile", Set, "=", EntryFile, Temporary, false, false, pnd::RefuseLink},
    {"AJunction", Set, "=", EntryLink, Set, true, true, pnd::RefuseLink},
    {"WindowsDirectory", "C:\\Windows", "=", EntryDirectory, "C:\\Windows", true, true,
     pnd::RefuseKept},
    {"SystemDirectory", "C:\\WINDOWS\\SYSTEM32", "C:\\Windows\\system32", EntryDirectory,
     Temporary, true, true, pnd::RefuseKept},
    {"TemporaryDirectoryItself", Temporary, "=", EntryDirectory, Temporary, true, true,
     pnd::RefuseKept},
    {"AboveTheTemporaryDirectory", "C:\\Users\\Ann\\AppData", "=", EntryDirectory, Temporary, true,
     true, pnd::RefuseKept},
    {"Profile", "C:\\Users\\Ann", "=", EntryDirectory, "C:\\Users\\Ann", true, true,
     pnd::RefuseKept},
    {"AnotherUsersProfile", "C:\\Users\\Bob", "=", EntryDirectory, "C:\\Users\\Bob", true, true,
     pnd::RefuseProfile},
    {"ProfilesRoot", "C:\\Users", "=", EntryDirectory, Temporary, true, true, pnd::RefuseKept},
    {"StartDirectory", "C:\\Users\\Ann\\Downloads", "=", EntryDirectory,
     "C:\\Users\\Ann\\Downloads", true, true, pnd::RefuseKept},
    {"ProgramFiles", "C:\\Program Files", "=", EntryDirectory, Temporary, true, true,
     pnd::RefuseKept},
    {"BesideAKeptDirectoryWithItsNameAsPrefix", "C:\\Windows2", "=", EntryDirectory,
     "C:\\Windows2", true, true, pnd::CopyFirst},
    {"NoLauncher", Set, "=", EntryDirectory, Set, false, true, pnd::RefuseNotASet},
    {"NoCleanupCopy", Set, "=", EntryDirectory, Temporary, true, false, pnd::RefuseNotASet},
    {"StartedFromAnotherDirectory", Set, "=", EntryDirectory, "C:\\Users\\Ann\\Downloads", true,
     true, pnd::RefuseStartedElsewhere},
    {"StartedFromInsideTheSet", Set, "=", EntryDirectory, "C:\\Users\\Ann\\AppData\\Local\\Temp\\pnd1A2B\\META-INF",
     true, true, pnd::RefuseStartedElsewhere},
};

// The instantiation below runs under the suite name Cases/CleanupSafety, so the plain TESTs that
// use the same first name form a suite of their own and don't clash with this fixture.
class CleanupSafety : public ::testing::TestWithParam<Case> {};

TEST_P(CleanupSafety, Verdict) {
    const Case& c = GetParam();
    pnd::RemovalFacts facts;
    facts.given = c.given;
    // The comparison goes through std::string because == on two char pointers would compare
    // addresses, not the text.
    facts.directory = std::string(c.directory) == "=" ? c.given : c.directory;
    facts.kind = c.kind;
    facts.programDirectory = c.programDirectory;
    facts.temporary = Temporary;
    facts.kept = Kept;
    facts.profiles = "C:\\Users";
    facts.hasLauncher = c.hasLauncher;
    facts.hasCleanupCopy = c.hasCleanupCopy;
    EXPECT_EQ(c.verdict, pnd::judgeRemoval(facts)) << c.given;
    // Two verdicts allow a removal and the others refuse it. A refusal must come with a reason to
    // show and a permission with an empty one; the first character is read directly, so
    // refusalReason has to return a string in both cases.
    bool refused = c.verdict != pnd::CopyFirst && c.verdict != pnd::RemoveFromCopy;
    EXPECT_EQ(refused, pnd::refusalReason(c.verdict)[0] != '\0');
}

// The row's name becomes part of the test's name, so names must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, CleanupSafety, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

struct AboveCase {
    const char* directory;
    const char* other;
    bool above;
};

// A bare prefix comparison would put C:\Windows above C:\Windows2; the match has to end at a
// separator or at the end of the text. Case is ignored, a directory counts as at itself, and an
// empty text on either side gives false.
TEST(CleanupSafety, AtOrAboveComparesWholeElements) {
    const AboveCase cases[] = {
        {"C:\\Windows", "C:\\Windows", true},
        {"C:\\Windows", "C:\\WINDOWS\\System32", true},
        {"C:\\Windows", "C:\\Windows2", false},
        {"C:\\Windows\\System32", "C:\\Windows", false},
        {"", "C:\\Windows", false},
        {"C:\\Windows", "", false},
    };
    for (const AboveCase& c : cases)
        EXPECT_EQ(c.above, pnd::isAtOrAbove(c.directory, c.other)) << c.directory << " / " << c.other;
}

struct ArgumentCase {
    const char* arguments;
    const char* directory;
};

// Without quotes, inner blanks belong to the path and trailing ones are dropped. With quotes, the
// path ends at the closing quote and the rest is ignored. An unclosed quote gives an empty
// directory.
TEST(CleanupSafety, TheDirectoryIsTheRestOfTheLineOrQuoted) {
    // A path of 300 characters must come back empty, not cut short, because a shortened path could
    // name a different directory. The string is declared before the table, which keeps a pointer
    // to its text.
    const std::string tooLong(300, 'a');
    const ArgumentCase cases[] = {
        {"C:\\DOCUME~1\\Ann\\LOCALS~1\\Temp\\pnd1", "C:\\DOCUME~1\\Ann\\LOCALS~1\\Temp\\pnd1"},
        {"C:\\Users\\Ann Lee\\Temp\\pnd1  ", "C:\\Users\\Ann Lee\\Temp\\pnd1"},
        {"  \"C:\\My Set\" trailing", "C:\\My Set"},
        {"\"C:\\Unclosed", ""},
        {"", ""},
        {tooLong.c_str(), ""},
    };
    for (const ArgumentCase& c : cases) {
        pnd::PathText directory;
        pnd::directoryArgument(c.arguments, directory);
        EXPECT_STREQ(c.directory, directory.c_str()) << c.arguments;
    }
}

}  // namespace
