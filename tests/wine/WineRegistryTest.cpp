// The registry functions against Wine's real registry, cross-checked with the
// system's own reg.exe.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "wine/WineSupport.h"

namespace pnd {
namespace {

// The same root in three forms: for the platform functions under test, for direct system calls
// that clean up, and for reg.exe command lines. Keys written one way are read back another, so the
// three must name the same root.
struct RootCase {
    platform::RegistryRoot root;
    HKEY handle;
    const char* regName;
};

const RootCase roots[] = {
    {platform::LocalMachine, HKEY_LOCAL_MACHINE, "HKLM"},
    {platform::CurrentUser, HKEY_CURRENT_USER, "HKCU"},
    {platform::ClassesRoot, HKEY_CLASSES_ROOT, "HKCR"},
};

// Some tests spell this path out with \\Sub added, so a change here must be made there too, or the
// fixture no longer removes what they create.
const char* const testKey = "Software\\PindoraLauncherTest";
// Beside testKey, not below it, so the fixture's cleanup under HKEY_CURRENT_USER does not touch
// it.
const char* const sizeTestKey = "Software\\PindoraLauncherSizeTest";

class WineRegistry : public ::testing::TestWithParam<RootCase> {
protected:
    // Clears what an aborted run may have left. A missing key is the normal case, so the result is
    // ignored.
    void SetUp() override { RegDeleteTreeA(GetParam().handle, testKey); }
    void TearDown() override { RegDeleteTreeA(GetParam().handle, testKey); }
    // The path as reg.exe takes it. The sub part brings its own backslash: "\\Sub" under HKCU
    // gives HKCU\Software\PindoraLauncherTest\Sub.
    std::string regKey(const char* sub = "") const {
        return std::string(GetParam().regName) + "\\" + testKey + sub;
    }
    // As a member it is taken before SetUp and given back after TearDown, so both deletions happen
    // under the lock.
    testing::RegistryLock lock_;  // the cases share their key
};

TEST_P(WineRegistry, WrittenTextIsSeenByRegAndReadBack) {
    // Has blanks, backslashes and two bytes above 0x7F, which must come back unchanged. The first
    // hex escape ends at the t, as that is no hex digit.
    const char value[] = "C:\\Program Files\\Java \xE9t\xE9";
    platform::RegistryKey* key = platform::createRegistryKey(GetParam().root, "Software\\PindoraLauncherTest\\Sub");
    ASSERT_NE(nullptr, key);
    EXPECT_TRUE(platform::setRegistryText(key, "JavaHome", value));
    // An empty name stands for the key's default value, here and in the query below.
    EXPECT_TRUE(platform::setRegistryText(key, "", "default text"));
    platform::closeRegistryKey(key);

    std::string listing;
    // Another process reads the key, so the text is shown to be in the registry itself. For
    // JavaHome only the name and the type are looked for; its exact bytes are compared in the read
    // back.
    ASSERT_EQ(0, testing::reg("query " + testing::quoted(regKey("\\Sub")), &listing)) << listing;
    EXPECT_NE(std::string::npos, listing.find("JavaHome")) << listing;
    EXPECT_NE(std::string::npos, listing.find("REG_SZ")) << listing;
    EXPECT_NE(std::string::npos, listing.find("default text")) << listing;

    key = platform::openRegistryKey(GetParam().root, "Software\\PindoraLauncherTest\\Sub");
    ASSERT_NE(nullptr, key);
    char text[261];
    EXPECT_TRUE(platform::queryRegistryText(key, "JavaHome", text, sizeof text));
    EXPECT_STREQ(value, text);
    EXPECT_TRUE(platform::queryRegistryText(key, "", text, sizeof text));
    EXPECT_STREQ("default text", text);
    EXPECT_FALSE(platform::queryRegistryText(key, "Missing", text, sizeof text));
    // The buffer still held "default text" from the query before, so this shows that a failed
    // query empties it.
    EXPECT_STREQ("", text);
    platform::closeRegistryKey(key);
}

TEST_P(WineRegistry, ReadsWhatRegAddSeeded) {
    // Seeded from outside, so reading is tested without relying on setRegistryText.
    ASSERT_EQ(0, testing::reg("add " + testing::quoted(regKey()) + " /v CurrentVersion /t REG_SZ /d 1.1 /f"));
    ASSERT_EQ(0, testing::reg("add " + testing::quoted(regKey()) +
                              " /v Path /t REG_EXPAND_SZ /d C:\\jre\\bin /f"));
    platform::RegistryKey* key = platform::openRegistryKey(GetParam().root, testKey);
    ASSERT_NE(nullptr, key);
    char text[21];
    EXPECT_TRUE(platform::queryRegistryText(key, "CurrentVersion", text, sizeof text));
    EXPECT_STREQ("1.1", text);
    // The type is not examined: an expandable text reads as it is stored.
    EXPECT_TRUE(platform::queryRegistryText(key, "Path", text, sizeof text));
    EXPECT_STREQ("C:\\jre\\bin", text);
    platform::closeRegistryKey(key);
}

TEST_P(WineRegistry, QueryOnlyKeyCannotWrite) {
    // Only makes the key exist. The handle is closed and the key opened again because
    // openRegistryKey, unlike createRegistryKey, gives a handle that cannot write.
    platform::RegistryKey* key = platform::createRegistryKey(GetParam().root, testKey);
    ASSERT_NE(nullptr, key);
    platform::closeRegistryKey(key);
    key = platform::openRegistryKey(GetParam().root, testKey);
    ASSERT_NE(nullptr, key);
    EXPECT_FALSE(platform::setRegistryText(key, "Sneaky", "x"));
    platform::closeRegistryKey(key);
    // reg.exe fails for a value that is not there, which confirms that the refused write left
    // nothing.
    EXPECT_NE(0, testing::reg("query " + testing::quoted(regKey()) + " /v Sneaky"));
}

INSTANTIATE_TEST_SUITE_P(Roots, WineRegistry, ::testing::ValuesIn(roots),
                         [](const ::testing::TestParamInfo<RootCase>& info) {
                             // The root names are plain letters and differ, as test names must,
                             // and a failure shows its root, as in
                             // Roots/WineRegistry.QueryOnlyKeyCannotWrite/HKCU.
                             return std::string(info.param.regName);
                         });

TEST(WineRegistryKeys, MissingKeyDoesNotOpen) {
    EXPECT_EQ(nullptr, platform::openRegistryKey(platform::CurrentUser, "Software\\PindoraNoSuchKey\\X"));
    // Closing a null key must be harmless, so callers need not check after a failed open.
    platform::closeRegistryKey(nullptr);
}

// A text of capacity - 1 characters fits; one more does not, and leaves no
// cut text behind.
TEST(WineRegistryKeys, TextMustFitWithItsTerminator) {
    RegDeleteTreeA(HKEY_CURRENT_USER, sizeTestKey);
    platform::RegistryKey* key = platform::createRegistryKey(platform::CurrentUser, sizeTestKey);
    ASSERT_NE(nullptr, key);
    // The buffer below has 200 bytes: 199 characters and the terminator fill it exactly, while 200
    // characters would need 201.
    const std::string fits(199, 'f');
    const std::string tooLong(200, 'l');
    ASSERT_TRUE(platform::setRegistryText(key, "Fits", fits.c_str()));
    ASSERT_TRUE(platform::setRegistryText(key, "TooLong", tooLong.c_str()));
    // A stored text without its terminator, as some installers write them.
    HKEY raw;
    // A raw handle, because the next two values need an exact byte count that setRegistryText has
    // no parameter for.
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, sizeTestKey, 0, KEY_SET_VALUE, &raw));
    // The count of 199 leaves the terminator out, so the reader has to supply it.
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(raw, "Bare199", 0, REG_SZ, (const BYTE*)fits.data(), 199));
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(raw, "Bare200", 0, REG_SZ, (const BYTE*)tooLong.data(), 200));
    RegCloseKey(raw);
    platform::closeRegistryKey(key);

    key = platform::openRegistryKey(platform::CurrentUser, sizeTestKey);
    ASSERT_NE(nullptr, key);
    char text[200];
    EXPECT_TRUE(platform::queryRegistryText(key, "Fits", text, sizeof text));
    EXPECT_EQ(fits, text);
    EXPECT_FALSE(platform::queryRegistryText(key, "TooLong", text, sizeof text));
    EXPECT_STREQ("", text);
    // The 199 stored bytes leave one byte of the buffer for the missing terminator.
    EXPECT_TRUE(platform::queryRegistryText(key, "Bare199", text, sizeof text));
    EXPECT_EQ(fits, text);
    // The 200 stored bytes would fit by themselves but leave no room for a terminator, so the
    // query must fail and not return an unterminated text.
    EXPECT_FALSE(platform::queryRegistryText(key, "Bare200", text, sizeof text));
    EXPECT_STREQ("", text);
    platform::closeRegistryKey(key);
    RegDeleteTreeA(HKEY_CURRENT_USER, sizeTestKey);
}

// The x86-64 build's other view is the 32-bit one, which a 64-bit reg.exe
// writes through Wow6432Node.
TEST(WineRegistryViews, OtherViewIsTheThirtyTwoBitOne) {
    testing::RegistryLock lock;
    const char* const own = "HKLM\\Software\\PindoraLauncherViewTest";
    const char* const other = "HKLM\\Software\\Wow6432Node\\PindoraLauncherViewTest";
    // Each view has its own copy of the key, so both are removed; a leftover subkey would upset
    // the exact lists compared below.
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, "Software\\PindoraLauncherViewTest");
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, "Software\\Wow6432Node\\PindoraLauncherViewTest");
    ASSERT_EQ(0, testing::reg("add " + testing::quoted(std::string(own) + "\\InOwn") +
                              " /v Home /t REG_SZ /d own /f"));
    ASSERT_EQ(0, testing::reg("add " + testing::quoted(std::string(other) + "\\InOther") +
                              " /v Home /t REG_SZ /d other /f"));
    // The name has 25 characters, for the small buffer at the end. It gets no Home value, so the
    // loop below must not read one from it.
    ASSERT_EQ(0, testing::reg("add " + testing::quoted(std::string(other) +
                                                       "\\AVeryLongSubkeyNameIndeed") + " /f"));
    EXPECT_TRUE(platform::registryViewExists(platform::OwnView));
    EXPECT_TRUE(platform::registryViewExists(platform::OtherView));
    EXPECT_STREQ("64-bit", platform::registryViewName(platform::OwnView));
    EXPECT_STREQ("32-bit", platform::registryViewName(platform::OtherView));

    struct ViewCase {
        platform::RegistryView view;
        std::vector<std::string> subkeys;
        const char* home;
    };
    // The lists are in the order the registry returns them, by name and not by creation. The last
    // entry is the one with a Home value, since the loop reads it through back().
    const ViewCase cases[] = {{platform::OwnView, {"InOwn"}, "own"},
                              {platform::OtherView, {"AVeryLongSubkeyNameIndeed", "InOther"}, "other"}};
    for (const ViewCase& c : cases) {
        platform::RegistryKey* key = platform::openRegistryKeyInView(
            platform::LocalMachine, "SOFTWARE\\PindoraLauncherViewTest", c.view);
        ASSERT_NE(nullptr, key);
        std::vector<std::string> listed;
        char name[256];
        // Counts up from 0 until the answer is no longer SubkeyNamed. The full lists are compared,
        // so a subkey that showed up in the wrong view would fail the test.
        for (unsigned long i = 0;
             platform::registrySubkeyName(key, i, name, sizeof name) == platform::SubkeyNamed; ++i)
            listed.push_back(name);
        EXPECT_EQ(c.subkeys, listed) << c.home;
        platform::closeRegistryKey(key);

        std::string sub = "SOFTWARE\\PindoraLauncherViewTest\\" + c.subkeys.back();
        key = platform::openRegistryKeyInView(platform::LocalMachine, sub.c_str(), c.view);
        ASSERT_NE(nullptr, key) << sub;
        char text[32];
        EXPECT_TRUE(platform::queryRegistryText(key, "Home", text, sizeof text));
        EXPECT_STREQ(c.home, text);
        platform::closeRegistryKey(key);
    }
    // A name that does not fit is reported as such, and the listing goes on.
    platform::RegistryKey* key = platform::openRegistryKeyInView(
        platform::LocalMachine, "SOFTWARE\\PindoraLauncherViewTest", platform::OtherView);
    ASSERT_NE(nullptr, key);
    char small[8];
    // SubkeyTooLong is kept apart from NoMoreSubkeys, so a caller can skip this entry and go on.
    // With 8 bytes, index 0 is too long, index 1 fits exactly as "InOther" has 7 characters and a
    // terminator, and index 2 is past the end.
    EXPECT_EQ(platform::SubkeyTooLong, platform::registrySubkeyName(key, 0, small, sizeof small));
    EXPECT_STREQ("", small);
    EXPECT_EQ(platform::SubkeyNamed, platform::registrySubkeyName(key, 1, small, sizeof small));
    EXPECT_STREQ("InOther", small);
    EXPECT_EQ(platform::NoMoreSubkeys, platform::registrySubkeyName(key, 2, small, sizeof small));
    platform::closeRegistryKey(key);
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, "Software\\PindoraLauncherViewTest");
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, "Software\\Wow6432Node\\PindoraLauncherViewTest");
}

}  // namespace
}  // namespace pnd
