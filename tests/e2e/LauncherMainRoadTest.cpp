// The launcher's main road under Wine: a JVM found through the registry (or
// installed from the set's self-extractor), proven with the test class, the
// Java installer started on it, and the clean-up afterwards. The stand-in JVM
// records how the installer was started.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e/Harness.h"
#include "support/FakeJvm.h"
#include "support/Scratch.h"
#include "support/TestRegistry.h"

using namespace pnd::e2e;
using pnd::testing::fileExistsOnDisk;
using pnd::testing::FakeJvmStart;
using pnd::testing::Hive;
using pnd::testing::readFile;
using pnd::testing::ScratchDirectory;
using pnd::testing::TestRegistry;
using pnd::testing::writeFile;

namespace fs = std::filesystem;

namespace {

const std::string RuntimeKey = "SOFTWARE\\JavaSoft\\Java Runtime Environment";

// An environment variable of this process, inherited by the launcher, put
// back at the end.
class Variable {
public:
    Variable(const char* name, const std::string& value) : name_(name) {
        SetEnvironmentVariableA(name, value.c_str());
    }
    ~Variable() { SetEnvironmentVariableA(name_, nullptr); }

private:
    const char* name_;
};

std::string withSlashes(std::string path) {
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

class LauncherMainRoad : public ::testing::Test {
protected:
    std::string layOutSet(const std::string& extraControlLines = "") {
        std::string set = scratch.file("set");
        EXPECT_TRUE(makeDirectories(set + "\\META-INF"));
        writeFile(set + "\\pnd.control",
                  readFile(sourceFile("sample/set/pnd.control")) + extraControlLines);
        copyFileBytes(sourceFile("sample/set/readme.txt"), set + "\\readme.txt");
        copyFileBytes(sourceFile("sample/set/META-INF/MANIFEST.MF"),
                      set + "\\META-INF\\MANIFEST.MF");
        std::string compiled = pnd::testing::testJvmClassPath();
        writeFile(set + "\\TestJvm.class",
                  compiled.empty() ? std::string("placeholder class") : readFile(compiled));
        writeFile(set + "\\install.jar", "installer archive");
        return set;
    }
    // A runtime registered as the machine's current JRE 1.1.
    std::string registerJvm() {
        std::string home = scratch.file("jre11");
        // The stand-in answers under every launcher name a JVM has.
        for (const char* name : {"java.exe", "javaw.exe", "jre.exe", "jrew.exe"})
            pnd::testing::layFakeJvm(home + "\\bin", name, "1.1.8");
        registry.set(Hive::LocalMachine, RuntimeKey, "CurrentVersion", "1.1");
        registry.set(Hive::LocalMachine, RuntimeKey + "\\1.1", "JavaHome", home);
        registry.set(Hive::LocalMachine, RuntimeKey + "\\1.1", "MicroVersion", "8");
        return home;
    }
    // Runs the launcher to its end; an error box on the way fails the case
    // with its text.
    void runToEnd(const std::string& set, const std::string& arguments,
                  const std::function<void()>& whileRunning = nullptr) {
        ASSERT_TRUE(launcher.start(set, arguments));
        HWND box = nullptr;
        ASSERT_TRUE(waitUntil(
            [&] {
                if (whileRunning) whileRunning();
                box = messageBoxOf(launcher.id(), "Pindora Installer: Error");
                return box != nullptr || !launcher.running();
            },
            120));
        if (box) {
            std::string text = messageBoxText(box);
            pressOk(box);
            launcher.waitForEnd();
            FAIL() << "error box: " << text;
        }
    }

    ScratchDirectory scratch;
    TestRegistry registry;
    LauncherProcess launcher;
};

TEST_F(LauncherMainRoad, TypicalRunStartsTheInstallerOnTheRegisteredJvm) {
    std::string set = layOutSet();
    std::string home = registerJvm();
    Variable classpath("CLASSPATH", "C:\\from\\the\\user");
    runToEnd(set, "");
    EXPECT_LE(launcher.exitCode(), 1u);

    std::vector<FakeJvmStart> starts = pnd::testing::readFakeJvmStarts(home + "\\bin");
    ASSERT_EQ(1u, starts.size());
    EXPECT_EQ("javaw.exe -cp install.jar SampleInstaller", starts[0].commandLine);
    EXPECT_FALSE(starts[0].classpathSet) << starts[0].classpath;
    EXPECT_TRUE(fs::equivalent(fs::path(set), fs::path(starts[0].currentDirectory)));
    ASSERT_TRUE(starts[0].hasNativeProperties);
    EXPECT_EQ("nativeJvmHomeDir=" + withSlashes(home) + "\r\nnativeJvmInstalled=false\r\n",
              starts[0].nativeProperties);

    // Afterwards: the run's own files are gone.
    for (const char* name : {"native.properties", "__pndinstall.sem", "__pndshow.sem",
                             "errors.log", "jinstall.sem"})
        EXPECT_FALSE(fileExistsOnDisk(set + "\\" + name)) << name;
}

TEST_F(LauncherMainRoad, QuietModeHandsTheQuotedDestinationToTheInstaller) {
    std::string set = layOutSet();
    std::string home = registerJvm();
    bool anyShown = false;
    runToEnd(set, "-q \"C:\\Program Files\\App\"", [&] {
        HWND dialog = statusDialogOf(launcher.id());
        HWND mainWindow = mainWindowOf(launcher.id());
        if ((dialog && IsWindowVisible(dialog)) || (mainWindow && IsWindowVisible(mainWindow)))
            anyShown = true;
    });
    EXPECT_FALSE(anyShown);
    std::vector<FakeJvmStart> starts = pnd::testing::readFakeJvmStarts(home + "\\bin");
    ASSERT_EQ(1u, starts.size());
    EXPECT_EQ("javaw.exe -cp install.jar SampleInstaller -q C:\\Program Files\\App",
              starts[0].commandLine);
}

TEST_F(LauncherMainRoad, WithoutJvmTheSelfExtractorInstallsRegistersAndStarts) {
    const std::string dir = "C:\\Program Files\\JavaSoft\\JRE1.1\\1.1.8";
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    std::string set = layOutSet("jvmSelfExtractor=jresetup.exe\njvmVersion=1.1.8\n");
    copyFileBytes(pnd::testing::standinPath("fakeextractor"), set + "\\jresetup.exe");
    Variable jvm("PND_FAKEJVM", pnd::testing::standinPath("fakejvm"));
    Variable version("PND_FAKEJVM_VERSION", "1.1.8");
    runToEnd(set, "");

    std::vector<FakeJvmStart> starts = pnd::testing::readFakeJvmStarts(dir + "\\bin");
    ASSERT_EQ(1u, starts.size());
    EXPECT_FALSE(starts[0].classpathSet);
    ASSERT_TRUE(starts[0].hasNativeProperties);
    EXPECT_EQ("nativeJvmHomeDir=" + withSlashes(dir) + "\r\nnativeJvmInstalled=true\r\n",
              starts[0].nativeProperties);
    std::string value;
    ASSERT_TRUE(registry.get(Hive::LocalMachine, RuntimeKey, "CurrentVersion", &value));
    EXPECT_EQ("1.1", value);
    EXPECT_TRUE(registry.get(Hive::LocalMachine, RuntimeKey + "\\1.1", "JavaHome", &value));
    fs::remove_all(dir, ignored);
}

}  // namespace
