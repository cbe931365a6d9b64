// The names of a packed set that the stub unpacks, and those it
// refuses because they would leave its new directory or name another file.
#include <gtest/gtest.h>

#include <string>

#include "util/EntryName.h"

namespace {

// The name is only borrowed, so the string it points to must outlive the table.
struct Case {
    const char* name;
    bool safe;
};

TEST(EntryName, StaysInsideTheDirectory) {
    // The longest accepted length and the first one refused. Both are named locals because the
    // table keeps their c_str() pointers, which would dangle if taken from temporaries.
    const std::string longest(200, 'a'), tooLong(201, 'a');
    // Two dots are refused as a whole path component, even in "a\\..", which climbs no higher than
    // its start; inside a longer name, as in "a..b\\c", they pass.
    const Case cases[] = {
        {"pnd.control", true},
        {"META-INF\\MANIFEST.MF", true},
        {"jre\\bin\\java.exe", true},
        {"..a", true},
        {"a..b\\c", true},
        {"J\xF6rg.txt", true},
        {longest.c_str(), true},
        {"", false},
        {tooLong.c_str(), false},
        {"..", false},
        {"..\\outside.txt", false},
        {"a\\..\\..\\outside.txt", false},
        {"a\\..", false},
        {".\\a", false},
        {"\\Windows\\win.ini", false},
        {"\\\\server\\share\\a", false},
        {"C:\\Windows\\win.ini", false},
        {"C:win.ini", false},
        {"a\\\\b", false},
        {"a\\", false},
        {"a.", false},
        {"a \\b", false},
        {"a/../b", false},
        {"a:stream", false},
        {"a*", false},
        {"a?", false},
        {"a\"b", false},
        {"a<b", false},
        {"a|b", false},
        {"a\tb", false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.safe, pnd::isSafeEntryName(c.name)) << c.name;
}

// Windows opens a device for these, not a file: in any case, with any
// extension, as a folder too.
TEST(EntryName, DeviceNamesAreRefused) {
    // A device counts in the first or the last component, and with a space before the extension.
    // Byte B9 is a superscript one in Windows-1252, which Windows takes as a port digit.
    const char* const devices[] = {"CON", "con", "NUL", "nul.txt", "AUX.txt", "PRN", "com1.log",
                                   "COM9", "LPT1", "lpt3.dat", "CON\\a.txt", "lib\\NUL",
                                   "NUL .txt", "CONIN$", "conout$", "COM\xB9", "con.a.b"};
    for (const char* name : devices)
        EXPECT_EQ(pnd::EntryNameDevice, pnd::entryNameFault(name)) << name;
    // Near misses: COM10 has a digit too many, LPT has none, and in "a.con" only the extension
    // matches.
    const char* const files[] = {"CONSOLE", "console.txt", "NULL", "AUXILIARY", "COM10", "LPT",
                                 "COMA", "lib\\conf", "a.con", "xnul.txt"};
    for (const char* name : files) EXPECT_EQ(pnd::EntryNameFine, pnd::entryNameFault(name)) << name;
    EXPECT_EQ(pnd::EntryNameTooLong, pnd::entryNameFault(std::string(201, 'a').c_str()));
    // This name has two faults; the climb out of the directory is reported before the device.
    EXPECT_EQ(pnd::EntryNameUnsafe, pnd::entryNameFault("..\\CON"));
}

TEST(EntryName, LeftoversOfARun) {
    for (const char* name : {"startdir.txt", "STARTDIR.TXT", "__cleanup.exe", "__pndset.mark", "__PND.control"})
        EXPECT_TRUE(pnd::isRunLeftover(name)) << name;
    // One leading underscore is not enough, and startdir.txt must be the whole name.
    for (const char* name : {"cleanup.exe", "pndlaunch.exe", "_pnd.txt", "startdir.txt.bak"})
        EXPECT_FALSE(pnd::isRunLeftover(name)) << name;
}

}  // namespace
