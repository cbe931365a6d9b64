// The "installed in" note in every language, and a JVM installed under the
// empty base (no Program Files): its directory is named in full, relative to
// nothing, in the note, native.properties and the registry.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "run/Installation.h"
#include "support/FakeJvm.h"
#include "support/Scratch.h"
#include "support/TestRegistry.h"

namespace fs = std::filesystem;
using pnd::testing::Hive;
using pnd::testing::readFile;
using pnd::testing::ScratchDirectory;
using pnd::testing::standinPath;
using pnd::testing::TestRegistry;
using pnd::testing::writeFile;

namespace {

struct NoteCase {
    const char* locale;  // HKCU\Control Panel\International "Locale"
    const char* phrase;
};

class JvmInstallNote : public ::testing::TestWithParam<NoteCase> {};

TEST_P(JvmInstallNote, IsWrittenInTheUsersLanguage) {
    const NoteCase& c = GetParam();
    ScratchDirectory scratch;
    TestRegistry registry;
    registry.set(Hive::LocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion",
                 "ProgramFilesDir", "");
    registry.set(Hive::CurrentUser, "Control Panel\\International", "Locale", c.locale);
    std::string compiled = pnd::testing::testJvmClassPath();
    // testJvmClassPath may give an empty string; a placeholder then stands in, so the install
    // steps are still checked without a compiled class.
    writeFile(scratch.file("TestJvm.class"),
              compiled.empty() ? std::string("placeholder class") : readFile(compiled));
    // The copy takes the name that installJvm is given below as its setup program.
    fs::copy_file(standinPath("fakeextractor"), scratch.file("jresetup.exe"));
    setenv("PND_FAKEJVM", standinPath("fakejvm").c_str(), 1);
    setenv("PND_FAKEJVM_VERSION", "1.1.8", 1);

    pnd::Installation installation;
    installation.windowsDirectory.set(scratch.file("windows").c_str());
    installation.jvmCommandName.set("jrew.exe");
    bool ok = installation.installJvm(pnd::VersionRange("1.1", "", ""), "1.1.8", "JRE",
                                      installation.jvmCommandName, "jresetup.exe", "",
                                      installation.foundJvm);
    // Cleared before the first ASSERT, because a failing ASSERT leaves the test at once and the
    // variables would reach later tests of this process.
    unsetenv("PND_FAKEJVM");
    unsetenv("PND_FAKEJVM_VERSION");
    ASSERT_TRUE(ok) << c.locale;

    // The empty base put the JVM under the working directory.
    // Every "/" of a home becomes a backslash, those of the host's own
    // directories too.
    std::string home = scratch.path() + "\\java\\jre\\1.1";
    for (char& ch : home)
        if (ch == '/') ch = '\\';
    EXPECT_EQ(home, installation.jvmHome.c_str());
    EXPECT_EQ(std::string("JRE 1.1.8 ") + c.phrase + " " + home + "\r\n",
              readFile(scratch.file("changes.txt")))
        << c.locale;
    std::string registered;
    ASSERT_TRUE(registry.get(Hive::LocalMachine, "SOFTWARE\\JavaSoft\\Java Runtime Environment\\1.1",
                             "JavaHome", &registered));
    // The registry entry is expected in lower case, while jvmHome and the note keep the case of
    // the path. Just A to Z are lowered: "\tmp\Ab" becomes "\tmp\ab".
    std::string lowered = home;
    for (char& ch : lowered)
        if (ch >= 'A' && ch <= 'Z') ch = (char)(ch - 'A' + 'a');
    EXPECT_EQ(lowered, registered);
    EXPECT_FALSE(fs::exists(scratch.file("java/jre/1.1/__temp.log")));
    EXPECT_FALSE(fs::exists(scratch.file("__temp.log")));
}

// The phrases are compared byte for byte, with \xE9 and \xEF as single bytes, not as UTF-8
// sequences. Japanese expects the English phrase.
INSTANTIATE_TEST_SUITE_P(
    Languages, JvmInstallNote,
    ::testing::Values(NoteCase{"English", "installed in"},
                      NoteCase{"French", "install\xE9" " dans"},
                      NoteCase{"German", "Installiert in"},
                      NoteCase{"Spanish", "instalado en"},
                      NoteCase{"Polish", "zainstalowano w"},
                      NoteCase{"Italian", "installato in"},
                      NoteCase{"Portuguese", "instalado em"},
                      NoteCase{"Dutch", "ge\xEF" "nstalleerd in"},
                      NoteCase{"Japanese", "installed in"},
                      // Maps to no language: English.
                      NoteCase{"00000409", "installed in"}),
    [](const ::testing::TestParamInfo<NoteCase>& info) { return std::string("L") + info.param.locale; });

}  // namespace
