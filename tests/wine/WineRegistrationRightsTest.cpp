// The registration against keys whose access list restricts the launcher, as
// an administrator's policy or another installer leaves them: a key for
// writing is opened with the strongest right it grants (full access, read and
// write, or only the right to create subkeys), so a key that opens but takes
// no values is told apart from one that cannot be opened. The rules that
// follow: the family subkey alone decides a version key's registration, and
// the user's Plug-in settings stop at the first value that cannot be written.
#include <gtest/gtest.h>
#include <windows.h>
#include <sddl.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "jvm/PluginRegistration.h"
#include "jvm/RuntimeRegistration.h"
#include "platform/platform.h"
#include "support/BoxRecorder.h"
#include "support/FakeJvm.h"
#include "support/Scratch.h"
#include "support/TestRegistry.h"

namespace fs = std::filesystem;

namespace pnd {
namespace testing {
namespace {

const std::string UserKey = "Software\\JavaSoft\\Java Plugin";

bool grantEveryone(HKEY key, DWORD rights) {
    char sddl[64];
    snprintf(sddl, sizeof sddl, "D:P(A;;0x%lx;;;WD)", (unsigned long)(rights | READ_CONTROL));
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl, SDDL_REVISION_1, &descriptor,
                                                              nullptr))
        return false;
    bool set = RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, descriptor) == ERROR_SUCCESS;
    LocalFree(descriptor);
    return set;
}

// A key (made when missing) whose access list grants everyone only `rights`.
// Its owner can always change the list: full access comes back at the end,
// so that the key can be removed.
class RestrictedKey {
public:
    RestrictedKey(HKEY root, const std::string& path, DWORD rights) : root_(root), path_(path) {
        HKEY key;
        DWORD disposition;
        if (RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            &disposition) != ERROR_SUCCESS)
            return;
        restricted_ = grantEveryone(key, rights);
        RegCloseKey(key);
    }
    ~RestrictedKey() {
        HKEY key;
        if (RegOpenKeyExA(root_, path_.c_str(), 0, WRITE_DAC, &key) != ERROR_SUCCESS) return;
        grantEveryone(key, KEY_ALL_ACCESS);
        RegCloseKey(key);
    }
    bool restricted() const { return restricted_; }

private:
    HKEY root_;
    std::string path_;
    bool restricted_ = false;
};

bool hasValue(HKEY root, const std::string& key, const char* name) {
    return RegGetValueA(root, key.c_str(), name, RRF_RT_REG_SZ, nullptr, nullptr, nullptr) ==
           ERROR_SUCCESS;
}

class WineRegistrationRights : public ::testing::Test {
protected:
    void SetUp() override {
        writeFile(scratch.file("jinstall.log"), "");
        windows = scratch.file("windows");
        fs::create_directories(windows);
        home = scratch.file("jre13");
        fs::create_directories(home + "\\bin");
        writeFile(home + "\\bin\\java.exe", "java");
        // The runtime library the registration names.
        fs::create_directories(home + "\\bin\\classic");
        writeFile(home + "\\bin\\classic\\jvm.dll", "jvm");
    }
    bool configure() {
        PathText command("java.exe");
        RuntimeRegistration installer;
        return installer.configureJvm("1.3.1", "JRE", command, home.c_str(), windows.c_str());
    }

    ScratchDirectory scratch;
    TestRegistry registry;
    std::string windows;
    std::string home;
};

TEST_F(WineRegistrationRights, AKeyGrantingOnlySubkeysOpensButTakesNoValue) {
    const std::string path = "Software\\PindoraLauncherRightsTest";
    RegDeleteTreeA(HKEY_CURRENT_USER, path.c_str());
    {
        RestrictedKey restricted(HKEY_CURRENT_USER, path, KEY_QUERY_VALUE | KEY_CREATE_SUB_KEY);
        ASSERT_TRUE(restricted.restricted());
        platform::RegistryKey* key = platform::createRegistryKey(platform::CurrentUser, path.c_str());
        ASSERT_NE(nullptr, key);
        EXPECT_FALSE(platform::setRegistryText(key, "Value", "text"));
        platform::closeRegistryKey(key);
    }
    {
        RestrictedKey restricted(HKEY_CURRENT_USER, path, KEY_QUERY_VALUE);
        ASSERT_TRUE(restricted.restricted());
        EXPECT_EQ(nullptr, platform::createRegistryKey(platform::CurrentUser, path.c_str()));
    }
    {
        RestrictedKey restricted(HKEY_CURRENT_USER, path, KEY_READ | KEY_WRITE);
        ASSERT_TRUE(restricted.restricted());
        platform::RegistryKey* key = platform::createRegistryKey(platform::CurrentUser, path.c_str());
        ASSERT_NE(nullptr, key);
        EXPECT_TRUE(platform::setRegistryText(key, "Value", "text"));
        platform::closeRegistryKey(key);
    }
    RegDeleteTreeA(HKEY_CURRENT_USER, path.c_str());
}

// The family subkey opens, so the runtime counts as registered; each value
// that it refuses leaves its line.
TEST_F(WineRegistrationRights, AFamilyKeyThatTakesNoValuesStillRegistersAndLogsEachValue) {
    RestrictedKey family(HKEY_LOCAL_MACHINE, RuntimeKey + "\\1.3",
                         KEY_QUERY_VALUE | KEY_CREATE_SUB_KEY);
    ASSERT_TRUE(family.restricted());
    bool configured = false;
    std::vector<RecordedBox> shown;
    {
        BoxRecorder boxes;
        configured = configure();
        shown = boxes.boxes();
    }
    EXPECT_TRUE(configured);
    EXPECT_TRUE(shown.empty());
    std::string value;
    ASSERT_TRUE(registry.get(Hive::LocalMachine, RuntimeKey, "CurrentVersion", &value));
    EXPECT_EQ("1.3", value);
    EXPECT_FALSE(hasValue(HKEY_LOCAL_MACHINE, RuntimeKey + "\\1.3", "JavaHome"));
    const std::string registered = lower(home);
    EXPECT_EQ("Unable to add registry value JavaHome " + registered + "\n" +
                  "Unable to add registry value MicroVersion 1\n" + "runtime library: " +
                  registered + "\\bin\\classic\\jvm.dll\n" +
                  "Unable to add registry value RuntimeLib " + registered +
                  "\\bin\\classic\\jvm.dll\n",
              logText(scratch.file("jinstall.log")));
    EXPECT_FALSE(fileExistsOnDisk(scratch.file("errors.log")));
}

// A family subkey that cannot be opened for writing fails the registration,
// though the base key took the current version.
TEST_F(WineRegistrationRights, AFamilyKeyThatCannotBeOpenedFailsTheRegistration) {
    RestrictedKey family(HKEY_LOCAL_MACHINE, RuntimeKey + "\\1.3", KEY_QUERY_VALUE);
    ASSERT_TRUE(family.restricted());
    bool configured = true;
    std::vector<RecordedBox> shown;
    {
        BoxRecorder boxes;
        configured = configure();
        shown = boxes.boxes();
    }
    EXPECT_FALSE(configured);
    std::string value;
    ASSERT_TRUE(registry.get(Hive::LocalMachine, RuntimeKey, "CurrentVersion", &value));
    EXPECT_EQ("1.3", value);
    EXPECT_EQ("Unable to create registry key " + RuntimeKey + "\\1.3\n" +
                  "Unable to configure JRE\nUnable to install JVM in " + home + "\n",
              logText(scratch.file("jinstall.log")));
    EXPECT_EQ("Unable to configure JRE\nUnable to install JVM in " + home + "\n",
              logText(scratch.file("errors.log")));
    ASSERT_EQ(2u, shown.size());
    EXPECT_EQ(0u, shown[0].text.find("Unable to configure JVM\n\n")) << shown[0].text;
    EXPECT_EQ(0u, shown[1].text.find("Unable to install JVM.\n\n")) << shown[1].text;
}

// A base key that cannot be opened keeps its current version; the family
// subkey below it still opens and decides.
TEST_F(WineRegistrationRights, ABaseKeyThatCannotBeOpenedLeavesTheFamilyToDecide) {
    registry.makeKey(Hive::LocalMachine, RuntimeKey + "\\1.3");
    RestrictedKey base(HKEY_LOCAL_MACHINE, RuntimeKey, KEY_READ);
    ASSERT_TRUE(base.restricted());
    EXPECT_TRUE(configure());
    EXPECT_FALSE(hasValue(HKEY_LOCAL_MACHINE, RuntimeKey, "CurrentVersion"));
    std::string value;
    ASSERT_TRUE(registry.get(Hive::LocalMachine, RuntimeKey + "\\1.3", "JavaHome", &value));
    EXPECT_EQ(lower(home), value);
    EXPECT_EQ("Unable to create registry key " + RuntimeKey + "\n" + "runtime library: " +
                  lower(home) + "\\bin\\classic\\jvm.dll\n",
              logText(scratch.file("jinstall.log")));
}

// The user's Plug-in settings are written in order, each only after the one
// before it: the first refusal ends them.
TEST_F(WineRegistrationRights, UserSettingsStopAtTheFirstValueThatCannotBeWritten) {
    RestrictedKey settings(HKEY_CURRENT_USER, UserKey, KEY_QUERY_VALUE | KEY_CREATE_SUB_KEY);
    ASSERT_TRUE(settings.restricted());
    RuntimeRegistration installer;
    EXPECT_FALSE(pnd::PluginRegistration(installer).writePluginUserSettings());
    EXPECT_EQ("Unable to add registry value Java Runtime Default\n",
              logText(scratch.file("jinstall.log")));
}

}  // namespace
}  // namespace testing
}  // namespace pnd
