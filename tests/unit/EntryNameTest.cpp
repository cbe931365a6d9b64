// The names of a packed set's cabinet that the stub unpacks, and those it
// refuses because they would leave its new directory or name another file.
#include <gtest/gtest.h>

#include <string>

#include "pack/EntryName.h"

namespace {

struct Case {
    const char* name;
    bool safe;
};

TEST(EntryName, StaysInsideTheDirectory) {
    const std::string longest(200, 'a'), tooLong(201, 'a');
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

}  // namespace
