// cleanup.exe's one decision: which directory it may remove. The facts are
// those of a user whose set was unpacked into the temporary directory and
// handed over by the launcher; each case changes one of them.
#include <gtest/gtest.h>

#include <ctype.h>

#include <map>
#include <string>
#include <vector>

#include "cleanup/Cleanup.h"
#include "cleanup/RemovalSafety.h"

namespace {

using pnd::RemovalVerdict;
using namespace pnd::platform;

// The set lies directly in the temporary directory, so Temporary is the nearest of its parents and
// is itself a kept folder: a set there may go, the directory around it may not.
const char Temporary[] = "C:\\Users\\Ann\\AppData\\Local\\Temp";
const char Set[] = "C:\\Users\\Ann\\AppData\\Local\\Temp\\pnd1A2B";

// The directories of the disk, each with its identity. Another spelling of
// one (a second drive letter, a junction's target) is given its identity.
std::map<std::string, unsigned long long> diskIdentities() {
    std::map<std::string, unsigned long long> disk;
    // Keys are in small letters because identityOf lowers a path before it looks it up; a key with
    // a capital would never be found.
    const char* const directories[] = {
        "c:\\", "c:\\users", "c:\\users\\ann", "c:\\users\\ann\\appdata",
        "c:\\users\\ann\\appdata\\local", "c:\\users\\ann\\appdata\\local\\temp",
        "c:\\users\\ann\\appdata\\local\\temp\\pnd1a2b",
        "c:\\users\\ann\\appdata\\local\\temp\\pnd1a2b\\meta-inf", "c:\\users\\ann\\downloads",
        "c:\\users\\ann\\downloads\\set", "c:\\users\\bob", "c:\\users\\bob\\documents",
        "c:\\users\\public", "c:\\users\\public\\desktop", "c:\\windows", "c:\\windows\\system32",
        "c:\\windows\\temp", "c:\\windows\\temp\\deep", "c:\\windows2", "c:\\program files",
        "c:\\program files\\common files", "c:\\program files\\acme\\set", "c:\\program files\\acme",
        "c:\\programdata", "c:\\programdata\\microsoft", "d:\\", "d:\\sets", "d:\\sets\\a"};
    unsigned long long next = 1;
    for (const char* directory : directories) disk[directory] = next++;
    // P: is the profile through a second drive letter, as subst gives one.
    disk["p:\\"] = disk["c:\\users\\ann"];
    // An alias copies the number of its target, here 9, so it has to follow the loop. A target
    // misspelled here would not fail: operator[] would add it with 0, and the alias would count as
    // missing.
    disk["p:\\downloads"] = disk["c:\\users\\ann\\downloads"];
    disk["p:\\appdata\\local\\temp"] = disk["c:\\users\\ann\\appdata\\local\\temp"];
    // W: is the Windows directory.
    disk["w:\\"] = disk["c:\\windows"];
    disk["w:\\temp"] = disk["c:\\windows\\temp"];
    return disk;
}

std::string lowered(std::string text) {
    // tolower is undefined for negative values, which a plain char above 127 may have, hence the
    // cast.
    for (char& c : text) c = (char)tolower((unsigned char)c);
    return text;
}

EntryIdentity identityOf(const std::string& path) {
    static const std::map<std::string, unsigned long long> disk = diskIdentities();
    auto found = disk.find(lowered(path));
    // The first member is the same for every path, those on D: included, so directories differ by
    // their number alone. Two paths missing from the table therefore get equal identities, both
    // with 0.
    return EntryIdentity{7, found == disk.end() ? 0 : found->second};
}

// Kept as the system gives them: the Windows directory with all inside it,
// the profiles and their known folders, the temporary directory, the start
// directory, Program Files and ProgramData with their children, and every
// directory above one of them.
std::vector<pnd::ProtectedFolder> protectedFolders() {
    std::vector<pnd::ProtectedFolder> folders;
    const char* const exact[] = {
        "C:\\", "C:\\Users", "C:\\Users\\Ann", "C:\\Users\\Ann\\AppData",
        "C:\\Users\\Ann\\AppData\\Local", Temporary, "C:\\Users\\Ann\\Downloads", "C:\\Users\\Bob",
        "C:\\Users\\Bob\\Documents", "C:\\Users\\Public", "C:\\Users\\Public\\Desktop",
        "C:\\Program Files", "C:\\Program Files\\Common Files", "C:\\Program Files\\Acme",
        "C:\\ProgramData", "C:\\ProgramData\\Microsoft"};
    // False keeps the folder itself but not what lies in it: C:\Program Files\Acme is refused
    // while C:\Program Files\Acme\Set may go. A folder added to the list needs its entry in
    // diskIdentities too, or it is kept under the number 0 and protects nothing by its identity.
    for (const char* folder : exact) folders.push_back({identityOf(folder), false});
    folders.push_back({identityOf("C:\\Windows"), true});
    return folders;
}

// One row of the table: the directory as given, what the system would report about it, and the
// verdict expected. Only the identity of programDirectory counts, so any spelling that
// diskIdentities knows will do.
struct Case {
    const char* name;
    const char* given;
    const char* directory;  // its full long form; "=" for the given text
    EntryKind kind;
    const char* programDirectory;
    bool hasLauncher, hasCleanupCopy;
    RemovalVerdict verdict;
};

const Case Cases[] = {
    {"FirstStartInsideTheSet", Set, "=", EntryDirectory, Set, true, true, pnd::CopyFirst},
    {"CopyInTheTemporaryDirectory", Set, "=", EntryDirectory, Temporary, true, true,
     pnd::RemoveFromCopy},
    {"CopyInTheTemporaryDirectoryAnotherSpelling", Set, "=", EntryDirectory,
     "P:\\AppData\\Local\\Temp", true, true, pnd::RemoveFromCopy},
    {"ShortFormOfTheSet", "C:\\Users\\Ann\\AppData\\Local\\Temp\\PND1A2~1", Set, EntryDirectory,
     Set, true, true, pnd::CopyFirst},
    {"SetCaseDiffers", "c:\\users\\ann\\appdata\\local\\temp\\PND1A2B", Set, EntryDirectory,
     Temporary, true, true, pnd::RemoveFromCopy},
    {"ASetElsewhere", "D:\\Sets\\A", "=", EntryDirectory, "D:\\Sets\\A", true, true, pnd::CopyFirst},
    {"ASetInAProgramsFolder", "C:\\Program Files\\Acme\\Set", "=", EntryDirectory,
     "C:\\Program Files\\Acme\\Set", true, true, pnd::CopyFirst},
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
    {"DotDot", "C:\\Users\\Ann\\AppData\\Local\\Temp\\pnd1A2B\\..", Temporary, EntryDirectory,
     Temporary, true, true, pnd::RefuseForm},
    {"TrailingSeparator", "C:\\Users\\Ann\\AppData\\Local\\Temp\\pnd1A2B\\", Set, EntryDirectory,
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
     pnd::RefuseProtected},
    {"InsideTheWindowsDirectory", "C:\\Windows\\Temp\\Deep", "=", EntryDirectory,
     "C:\\Windows\\Temp\\Deep", true, true, pnd::RefuseProtected},
    {"WindowsTempThroughAnotherDrive", "W:\\Temp", "=", EntryDirectory, "W:\\Temp", true, true,
     pnd::RefuseProtected},
    {"SystemDirectory", "C:\\WINDOWS\\SYSTEM32", "C:\\Windows\\system32", EntryDirectory,
     Temporary, true, true, pnd::RefuseProtected},
    {"TemporaryDirectoryItself", Temporary, "=", EntryDirectory, Temporary, true, true,
     pnd::RefuseProtected},
    {"AboveTheTemporaryDirectory", "C:\\Users\\Ann\\AppData", "=", EntryDirectory, Temporary, true,
     true, pnd::RefuseProtected},
    {"Profile", "C:\\Users\\Ann", "=", EntryDirectory, "C:\\Users\\Ann", true, true,
     pnd::RefuseProtected},
    {"ProfileThroughAnotherDrive", "P:\\", "=", EntryDirectory, Temporary, true, true, pnd::RefuseRoot},
    {"DownloadsThroughAnotherDrive", "P:\\Downloads", "=", EntryDirectory, "P:\\Downloads", true,
     true, pnd::RefuseProtected},
    {"AnotherUsersDocuments", "C:\\Users\\Bob\\Documents", "=", EntryDirectory,
     "C:\\Users\\Bob\\Documents", true, true, pnd::RefuseProtected},
    {"PublicDesktop", "C:\\Users\\Public\\Desktop", "=", EntryDirectory,
     "C:\\Users\\Public\\Desktop", true, true, pnd::RefuseProtected},
    {"ProfilesRoot", "C:\\Users", "=", EntryDirectory, Temporary, true, true, pnd::RefuseProtected},
    {"StartDirectory", "C:\\Users\\Ann\\Downloads", "=", EntryDirectory,
     "C:\\Users\\Ann\\Downloads", true, true, pnd::RefuseProtected},
    {"ProgramFiles", "C:\\Program Files", "=", EntryDirectory, Temporary, true, true,
     pnd::RefuseProtected},
    {"CommonFiles", "C:\\Program Files\\Common Files", "=", EntryDirectory, Temporary, true, true,
     pnd::RefuseProtected},
    {"ProgramDataMicrosoft", "C:\\ProgramData\\Microsoft", "=", EntryDirectory, Temporary, true, true,
     pnd::RefuseProtected},
    {"BesideAKeptDirectoryWithItsNameAsPrefix", "C:\\Windows2", "=", EntryDirectory,
     "C:\\Windows2", true, true, pnd::CopyFirst},
    {"NoLauncher", Set, "=", EntryDirectory, Set, false, true, pnd::RefuseNotASet},
    {"NoCleanupCopy", Set, "=", EntryDirectory, Temporary, true, false, pnd::RefuseNotASet},
    {"StartedFromAnotherDirectory", Set, "=", EntryDirectory, "C:\\Users\\Ann\\Downloads", true,
     true, pnd::RefuseStartedElsewhere},
    {"StartedFromInsideTheSet", Set, "=", EntryDirectory, "C:\\Users\\Ann\\AppData\\Local\\Temp\\pnd1A2B\\META-INF",
     true, true, pnd::RefuseStartedElsewhere},
};

// The identities of the directories above `directory`, nearest first.
std::vector<EntryIdentity> above(std::string directory) {
    std::vector<EntryIdentity> result;
    // C:\Users\Ann is cut at 8 to C:\Users, then at 2 to C:\. A network path such as
    // \\server\share\x ends after \\server, since the next separator is at 1.
    for (size_t separator = directory.rfind('\\'); separator != std::string::npos && separator >= 2;
         separator = directory.rfind('\\')) {
        directory.resize(separator == 2 ? 3 : separator);
        result.push_back(identityOf(directory));
        // With the backslash kept, rfind would find the same separator again and the loop would
        // never end.
        if (separator == 2) break;
    }
    return result;
}

// The cases run as Cases/CleanupSafety.Verdict/<name>, apart from the plain tests below that share
// the suite's name; a filter of CleanupSafety.* alone leaves them out.
class CleanupSafety : public ::testing::TestWithParam<Case> {};

TEST_P(CleanupSafety, Verdict) {
    const Case& c = GetParam();
    pnd::RemovalFacts facts;
    facts.given = c.given;
    // Compared as a std::string, since == on two char pointers would compare addresses.
    facts.directory = std::string(c.directory) == "=" ? c.given : c.directory;
    facts.kind = c.kind;
    facts.identity = identityOf(facts.directory);
    // The table knows the set even in the rows that call it missing, a file or a link, so the kind
    // has to agree as well. A directory outside the table, such as the network path, stays
    // unidentified.
    facts.identified = c.kind == EntryDirectory && facts.identity.index != 0;
    std::vector<EntryIdentity> parents = above(facts.directory);
    // The facts hold bare pointers into `parents` and `folders`, so both vectors must live,
    // unchanged, until judgeRemoval has returned.
    facts.above = parents.data();
    facts.aboveCount = parents.size();
    std::vector<pnd::ProtectedFolder> folders = protectedFolders();
    facts.protectedFolders = folders.data();
    facts.protectedCount = folders.size();
    // True only for the directory itself: a program in its META-INF has number 8 against the set's
    // 7 and counts as started elsewhere.
    facts.programInside = sameIdentity(identityOf(c.programDirectory), facts.identity);
    facts.programInTemporary = sameIdentity(identityOf(c.programDirectory), identityOf(Temporary));
    facts.hasLauncher = c.hasLauncher;
    facts.hasCleanupCopy = c.hasCleanupCopy;
    EXPECT_EQ(c.verdict, pnd::judgeRemoval(facts)) << c.given;
    // Two verdicts let the removal go on; they must have an empty reason, and each refusal in the
    // table a text to show.
    bool refused = c.verdict != pnd::CopyFirst && c.verdict != pnd::RemoveFromCopy;
    EXPECT_EQ(refused, pnd::refusalReason(c.verdict)[0] != '\0');
}

// GoogleTest takes only letters, digits and underscores in these names and wants each one once, so
// a new row needs a name of that kind.
INSTANTIATE_TEST_SUITE_P(Cases, CleanupSafety, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

TEST(CleanupSafety, OnlyTheStubsMarkRemovesTheWholeTree) {
    // Left at its defaults on purpose: facts in which nobody set the mark must give the narrower
    // scope.
    pnd::RemovalFacts facts;
    EXPECT_EQ(pnd::OwnFilesOnly, pnd::removalScope(facts));
    facts.markAgrees = true;
    EXPECT_EQ(pnd::WholeTree, pnd::removalScope(facts));
}

// An empty `directory` means that the arguments yield no directory at all.
struct ArgumentCase {
    const char* arguments;
    const char* directory;
};

// Without quotes, blanks inside the path stay and those at its end go. With quotes, blanks before
// the opening one are skipped and whatever follows the closing one is dropped. An unclosed quote
// or an overlong path yields nothing, not a shortened path that could name another directory.
TEST(CleanupSafety, TheDirectoryIsTheRestOfTheLineOrQuoted) {
    // Declared before the table because a row keeps the pointer from its c_str().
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
        // Made anew for each row, so an expected empty result is not compared with text left by
        // the row before.
        pnd::PathText directory;
        pnd::directoryArgument(c.arguments, directory);
        EXPECT_STREQ(c.directory, directory.c_str()) << c.arguments;
    }
}

}  // namespace
