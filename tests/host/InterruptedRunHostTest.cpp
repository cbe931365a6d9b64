// Interrupted and concurrent runs of the launcher program on the host. A run
// is killed right after one of its steps by the host's fault seam
// (PND_HOST_STOP_AFTER, which dies of SIGKILL as a run killed from outside
// would) and started again; everything it leaves (the set, the start
// directory, the Windows directory, the JVM, the registry file, the boxes)
// must then be what one uninterrupted run leaves. And one run per set: a
// second launcher in a set that is running touches nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "ChildProgram.h"
#include "platform/platform.h"
#include "support/FakeJvm.h"
#include "support/Scratch.h"

namespace fs = std::filesystem;

using pnd::testing::FakeJvmStart;
using pnd::testing::LauncherProcess;
using pnd::testing::Outcome;
using pnd::testing::runLauncher;
using pnd::testing::Settings;
using pnd::testing::fileExistsOnDisk;
using pnd::testing::readFile;
using pnd::testing::ScratchDirectory;
using pnd::testing::standinPath;
using pnd::testing::writeFile;

namespace {

// ------------------------------------------------------------ the set

enum SetKind {
    RegisteredJvm,   // the machine's registry names a JVM that passes
    SelfExtractor,   // no JVM; the set installs its own
};

// A whole machine below `root`: the set, the directory it was started from,
// the Windows directory, the registry file and a JVM (registered, or the
// set's self-extractor).
class Machine {
public:
    Machine(const std::string& root, SetKind kind) : root_(root), kind_(kind) {}

    std::string set() const { return root_ + "/set"; }
    std::string jvmBin() const { return root_ + "/jre/bin"; }

    void layOut() const {
        fs::remove_all(root_);
        fs::create_directories(root_ + "/start");
        fs::create_directories(root_ + "/windows");
        unpackSet();

        std::string registry =
            "REGEDIT4\n\n"
            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion]\n"
            "\"SystemRoot\"=\"" + root_ + "/windows\"\n\n";
        if (kind_ == RegisteredJvm) {
            for (const char* name : {"java.exe", "javaw.exe", "jre.exe", "jrew.exe"})
                pnd::testing::layFakeJvm(jvmBin(), name, "1.1.8");
            registry +=
                "[HKEY_LOCAL_MACHINE\\SOFTWARE\\JavaSoft\\Java Runtime Environment]\n"
                "\"CurrentVersion\"=\"1.1\"\n\n"
                "[HKEY_LOCAL_MACHINE\\SOFTWARE\\JavaSoft\\Java Runtime Environment\\1.1]\n"
                "\"JavaHome\"=\"" + root_ + "/jre\"\n\"MicroVersion\"=\"8\"\n\n";
        } else {
            // No Program Files: the JVM goes to java\jre\1.1 below the set.
            // (The registration writes the home in lower case, which the
            // host's case-sensitive names would not find below JavaSoft.)
            fs::copy_file(standinPath("fakeextractor"), set() + "/jresetup.exe");
            registry += "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion]\n"
                        "\"ProgramFilesDir\"=\"\"\n\n";
        }
        writeFile(root_ + "/registry.reg", registry);
    }

    // The set's files, as an unpacker writes them over whatever the directory
    // holds.
    void unpackSet() const {
        fs::create_directories(set() + "/META-INF");
        std::string control = readFile(std::string(PND_SOURCE_DIR) + "/sample/set/pnd.control");
        if (kind_ == SelfExtractor) control += "jvmSelfExtractor=jresetup.exe\njvmVersion=1.1.8\n";
        writeFile(set() + "/pnd.control", control);
        writeFile(set() + "/META-INF/MANIFEST.MF",
                  readFile(std::string(PND_SOURCE_DIR) + "/sample/set/META-INF/MANIFEST.MF"));
        writeFile(set() + "/readme.txt", "the set's readme\r\n");
        writeFile(set() + "/TestJvm.class", "placeholder class");
        writeFile(set() + "/install.jar", "installer archive");
        writeFile(set() + "/cleanup.exe", "cleanup program");
        writeFile(set() + "/startdir.txt", root_ + "/start\r\n");
    }

    Settings settings() const {
        Settings s = {{"PND_HOST_REGISTRY", root_ + "/registry.reg"},
                      {"PND_HOST_BOXES", root_ + "/boxes.txt"},
                      {"PND_HOST_WINVER", "0x0A280105"},
                      {"PND_HOST_STOP_AFTER", ""},
                      {"PND_HOST_STEPS", ""},
                      {"PND_FAKEJVM", standinPath("fakejvm")},
                      {"PND_FAKEJVM_VERSION", "1.1.8"}};
        return s;
    }

    Outcome run(const std::string& stopAfter = "", const std::string& steps = "") const {
        Settings s = settings();
        s["PND_HOST_STOP_AFTER"] = stopAfter;
        s["PND_HOST_STEPS"] = steps;
        return runLauncher(set(), s, root_ + "/../output.txt");
    }

    // Every file and directory below the root with its bytes; the stand-in
    // JVM's records are the test's, not the machine's.
    std::map<std::string, std::string> state() const {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(root_)) {
            std::string name = fs::relative(entry.path(), root_).string();
            std::string leaf = entry.path().filename().string();
            if (leaf == "fakejvm.record" || leaf == "fakejvm.testruns") continue;
            files[name] = entry.is_directory() ? "<directory>" : readFile(entry.path().string());
        }
        return files;
    }

    // How the Java installer was started the last time, with the files it saw.
    std::string lastInstallerStart() const {
        std::vector<FakeJvmStart> starts = pnd::testing::readFakeJvmStarts(jvmBin());
        if (starts.empty()) return "<none>";
        const FakeJvmStart& s = starts.back();
        return s.commandLine + "\nnative.properties: " + s.nativeProperties +
               "\nchanges.txt: " + s.changes;
    }

private:
    std::string root_;
    SetKind kind_;
};

std::string differences(const std::map<std::string, std::string>& expected,
                        const std::map<std::string, std::string>& actual) {
    std::string out;
    for (const auto& e : expected) {
        auto a = actual.find(e.first);
        if (a == actual.end())
            out += "missing: " + e.first + "\n";
        else if (a->second != e.second)
            out += "differs: " + e.first + "\n  expected: " + e.second + "\n  actual:   " +
                   a->second + "\n";
    }
    for (const auto& a : actual)
        if (!expected.count(a.first)) out += "left over: " + a.first + "\n  " + a.second + "\n";
    return out;
}

// ------------------------------------------------------------ every step

// The steps of a run in the order they are passed, after which a kill can
// fall; the first test checks that an uninterrupted run passes exactly these.
// After the last, the hand-off is started; only the start directory's note
// and the completion marker are left to delete, and a kill then is the run's
// normal end.
const std::vector<std::string> RegisteredJvmSteps = {
    "lock", "semaphores", "cleanup-copy", "trace-marked", "trace", "control-copied",
    "control-deleted", "configuration", "search", "security", "display-ended", "ran",
    "installation-files", "trace-ended", "logs-copied", "complete", "run", "worker", "handed-off"};
const std::vector<std::string> SelfExtractorSteps = {
    "lock", "semaphores", "cleanup-copy", "trace-marked", "trace", "control-copied",
    "control-deleted", "configuration", "jvm-extracted", "jvm-registered", "search", "security",
    "display-ended", "ran", "installation-files", "trace-ended", "logs-copied", "complete", "run",
    "worker", "handed-off"};

const std::vector<std::string>& stepsOf(SetKind kind) {
    return kind == RegisteredJvm ? RegisteredJvmSteps : SelfExtractorSteps;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        out.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

TEST(InterruptedRun, AnUninterruptedRunPassesEveryStepOfTheTable) {
    for (SetKind kind : {RegisteredJvm, SelfExtractor}) {
        SCOPED_TRACE(kind == RegisteredJvm ? "registered JVM" : "self-extractor");
        ScratchDirectory scratch;
        Machine machine(scratch.file("machine"), kind);
        machine.layOut();
        Outcome outcome = machine.run("", scratch.file("steps.txt"));
        EXPECT_FALSE(outcome.killed);
        EXPECT_EQ(0, outcome.exitCode);
        EXPECT_EQ(stepsOf(kind), lines(readFile(scratch.file("steps.txt"))));
        // A successful run: no box, no error, the launcher's trace gone.
        EXPECT_EQ("", readFile(scratch.file("machine/boxes.txt")));
        for (const char* gone : {"errors.log", "jinstall.log", "jinstall.sem", "pnd.control"})
            EXPECT_FALSE(fileExistsOnDisk(machine.set() + "/" + gone)) << gone;
    }
}

struct KillCase {
    SetKind kind;
    std::string step;
};

std::vector<KillCase> killCases() {
    std::vector<KillCase> cases;
    for (SetKind kind : {RegisteredJvm, SelfExtractor})
        for (const std::string& step : stepsOf(kind)) cases.push_back(KillCase{kind, step});
    return cases;
}

class KilledAfterStep : public ::testing::TestWithParam<KillCase> {};

TEST_P(KilledAfterStep, TheNextStartEndsAsAnUninterruptedRun) {
    const KillCase& c = GetParam();
    ScratchDirectory scratch;
    Machine machine(scratch.file("machine"), c.kind);

    machine.layOut();
    ASSERT_EQ(0, machine.run().exitCode);
    std::map<std::string, std::string> uninterrupted = machine.state();
    std::string uninterruptedStart = machine.lastInstallerStart();

    machine.layOut();
    ASSERT_TRUE(machine.run(c.step).killed) << "the run never passed " << c.step;
    Outcome again = machine.run();
    EXPECT_FALSE(again.killed);
    EXPECT_EQ(0, again.exitCode);
    std::string diff = differences(uninterrupted, machine.state());
    EXPECT_TRUE(diff.empty()) << diff;
    // The installer was started as it would have been: the windowless program,
    // the same native.properties and notes. A JVM that the dead run installed
    // is the machine's own for the next start, so only the registered one is
    // compared.
    if (c.kind == RegisteredJvm) EXPECT_EQ(uninterruptedStart, machine.lastInstallerStart());
}

INSTANTIATE_TEST_SUITE_P(
    EveryStep, KilledAfterStep, ::testing::ValuesIn(killCases()),
    [](const ::testing::TestParamInfo<KillCase>& info) {
        std::string name = (info.param.kind == RegisteredJvm ? "Registered_" : "Extractor_");
        for (char ch : info.param.step) name += ch == '-' ? '_' : ch;
        return name;
    });

// A run killed in its clean-up (say by the reboot its installer asked for),
// then a new set unpacked into the same directory: what the dead run left
// for its own clean-up is not the new set's, which is installed as by an
// uninterrupted run.
class KilledInCleanUpThenUnpackedAgain : public ::testing::TestWithParam<std::string> {};

TEST_P(KilledInCleanUpThenUnpackedAgain, TheNewSetIsInstalled) {
    ScratchDirectory scratch;
    Machine machine(scratch.file("machine"), RegisteredJvm);
    machine.layOut();
    ASSERT_FALSE(machine.run().killed);
    std::map<std::string, std::string> uninterrupted = machine.state();

    machine.layOut();
    ASSERT_TRUE(machine.run(GetParam()).killed) << "the run never passed " << GetParam();
    machine.unpackSet();
    Outcome again = machine.run();
    EXPECT_FALSE(again.killed);
    EXPECT_EQ(0, again.exitCode);
    EXPECT_EQ(2u, pnd::testing::readFakeJvmStarts(machine.jvmBin()).size());
    std::string diff = differences(uninterrupted, machine.state());
    EXPECT_TRUE(diff.empty()) << diff;
}

INSTANTIATE_TEST_SUITE_P(EveryStepOfTheCleanUp, KilledInCleanUpThenUnpackedAgain,
                         ::testing::Values("ran", "installation-files", "trace-ended",
                                           "logs-copied", "complete", "run", "worker",
                                           "handed-off"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name;
                             for (char ch : info.param) name += ch == '-' ? '_' : ch;
                             return name;
                         });

// A run killed right after it started the clean-up program has handed the
// set over: the program has the set's directory, and the start directory's
// note and the completion marker are still there for a next start.
TEST(InterruptedRun, AKillAfterTheHandOffLeavesTheSetHandedOver) {
    ScratchDirectory scratch;
    Machine machine(scratch.file("machine"), RegisteredJvm);
    machine.layOut();
    // The copy the run makes of cleanup.exe keeps the mode of the
    // __cleanup.exe it replaces, which the host needs to start it.
    for (const char* name : {"cleanup.exe", "__cleanup.exe"})
        fs::copy_file(standinPath("fakecleanup"), machine.set() + "/" + name,
                      fs::copy_options::overwrite_existing);
    ASSERT_TRUE(machine.run("handed-off").killed);
    std::string record;
    for (int i = 0; i < 200 && record.empty(); ++i) {
        pnd::platform::sleepMilliseconds(50);
        record = readFile(machine.set() + "/cleanup-record.txt");
    }
    EXPECT_EQ("__cleanup.exe " + machine.set() + "\n", record);
    EXPECT_TRUE(fileExistsOnDisk(machine.set() + "/startdir.txt"));
    const std::string marker = readFile(machine.set() + "/__pndcomplete.sem");
    EXPECT_EQ(0u, marker.rfind("ok\r\n", 0)) << marker;
}

// ------------------------------------------------------------ one run per set

// Every file below `directory` with its bytes.
std::map<std::string, std::string> filesBelow(const std::string& directory) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(directory))
        files[fs::relative(entry.path(), directory).string()] =
            entry.is_directory() ? "<directory>" : readFile(entry.path().string());
    return files;
}

TEST(OneRunPerSet, ASecondLauncherTouchesNothingWritesNoLogAndEndsWithZero) {
    ScratchDirectory scratch;
    Machine machine(scratch.file("machine"), RegisteredJvm);
    machine.layOut();
    // The user's own traces: a launcher that runs writes to both at once.
    writeFile(machine.set() + "/locale.log", "");
    writeFile(machine.set() + "/jinstall.log", "the user's trace\r\n");
    std::map<std::string, std::string> before = filesBelow(scratch.file("machine"));

    bool busy = true;
    pnd::platform::SetLock* running = pnd::platform::lockSet(machine.set().c_str(), &busy);
    ASSERT_NE(nullptr, running);
    EXPECT_FALSE(busy);
    Outcome second = runLauncher(machine.set(), machine.settings(), scratch.file("second.txt"));
    EXPECT_FALSE(second.killed);
    EXPECT_EQ(0, second.exitCode);
    EXPECT_EQ("", readFile(scratch.file("second.txt")));
    std::string diff = differences(before, filesBelow(scratch.file("machine")));
    EXPECT_TRUE(diff.empty()) << diff;

    // Once the set is free, the same start runs.
    pnd::platform::unlockSet(running);
    EXPECT_EQ(0, machine.run().exitCode);
    EXPECT_NE("", readFile(machine.set() + "/locale.log"));
    EXPECT_EQ(1u, pnd::testing::readFakeJvmStarts(machine.jvmBin()).size());
}

TEST(OneRunPerSet, TwoLaunchersInOneSetStartOneInstaller) {
    ScratchDirectory scratch;
    Machine machine(scratch.file("machine"), RegisteredJvm);
    machine.layOut();
    writeFile(machine.jvmBin() + "/fakejvm.hold", "");
    LauncherProcess first(machine.set(), machine.settings(), scratch.file("first.txt"));
    // The first run waits in its installer.
    for (int i = 0; i < 600 && !fileExistsOnDisk(machine.jvmBin() + "/fakejvm.holding"); ++i)
        pnd::platform::sleepMilliseconds(50);
    ASSERT_TRUE(fileExistsOnDisk(machine.jvmBin() + "/fakejvm.holding"));
    std::map<std::string, std::string> during = filesBelow(machine.set());

    Outcome second = runLauncher(machine.set(), machine.settings(), scratch.file("second.txt"));
    EXPECT_EQ(0, second.exitCode);
    std::string diff = differences(during, filesBelow(machine.set()));
    EXPECT_TRUE(diff.empty()) << diff;

    fs::remove(machine.jvmBin() + "/fakejvm.hold");
    Outcome firstOutcome = first.wait();
    EXPECT_EQ(0, firstOutcome.exitCode);
    EXPECT_EQ(1u, pnd::testing::readFakeJvmStarts(machine.jvmBin()).size());
    EXPECT_EQ("", readFile(scratch.file("machine/boxes.txt")));
}

TEST(OneRunPerSet, LaunchersOfTwoSetsRunSideBySide) {
    ScratchDirectory scratch;
    Machine one(scratch.file("one"), RegisteredJvm);
    Machine two(scratch.file("two"), RegisteredJvm);
    one.layOut();
    two.layOut();
    for (const Machine* machine : {&one, &two}) writeFile(machine->jvmBin() + "/fakejvm.hold", "");
    LauncherProcess first(one.set(), one.settings(), scratch.file("one.txt"));
    LauncherProcess second(two.set(), two.settings(), scratch.file("two.txt"));
    // Both wait in their installers at the same time.
    auto holding = [&] {
        return fileExistsOnDisk(one.jvmBin() + "/fakejvm.holding") &&
               fileExistsOnDisk(two.jvmBin() + "/fakejvm.holding");
    };
    for (int i = 0; i < 600 && !holding(); ++i) pnd::platform::sleepMilliseconds(50);
    EXPECT_TRUE(holding());
    for (const Machine* machine : {&one, &two}) fs::remove(machine->jvmBin() + "/fakejvm.hold");
    EXPECT_EQ(0, first.wait().exitCode);
    EXPECT_EQ(0, second.wait().exitCode);
    for (const Machine* machine : {&one, &two}) {
        EXPECT_EQ(1u, pnd::testing::readFakeJvmStarts(machine->jvmBin()).size());
        EXPECT_FALSE(fileExistsOnDisk(machine->set() + "/install.jar"));
    }
}

// ------------------------------------------------------------ the host's lock

TEST(HostSetLock, IsTheDirectoryItselfWhateverItsSpelling) {
    ScratchDirectory scratch;
    fs::create_directories(scratch.file("set"));
    fs::create_directories(scratch.file("other"));
    fs::create_directory_symlink(scratch.file("set"), scratch.file("link"));
    bool busy = false;
    pnd::platform::SetLock* lock = pnd::platform::lockSet(scratch.file("set").c_str(), &busy);
    ASSERT_NE(nullptr, lock);

    for (const char* spelling : {"set", "link", "set/.", "other/../set"}) {
        busy = false;
        EXPECT_EQ(nullptr, pnd::platform::lockSet(scratch.file(spelling).c_str(), &busy))
            << spelling;
        EXPECT_TRUE(busy) << spelling;
    }
    pnd::platform::SetLock* other = pnd::platform::lockSet(scratch.file("other").c_str(), &busy);
    EXPECT_NE(nullptr, other);
    EXPECT_FALSE(busy);
    // A directory that is not there has no lock, and nobody holds it.
    busy = true;
    EXPECT_EQ(nullptr, pnd::platform::lockSet(scratch.file("missing").c_str(), &busy));
    EXPECT_FALSE(busy);

    pnd::platform::unlockSet(lock);
    pnd::platform::unlockSet(other);
    lock = pnd::platform::lockSet(scratch.file("link").c_str(), &busy);
    EXPECT_NE(nullptr, lock);
    pnd::platform::unlockSet(lock);
}

TEST(HostSetLock, AProgramTheLauncherStartsDoesNotHoldIt) {
    ScratchDirectory scratch;
    std::string bin = scratch.file("jre/bin");
    std::string program = pnd::testing::layFakeJvm(bin, "java", "1.1.8");
    writeFile(bin + "/fakejvm.hold", "");
    bool busy = false;
    pnd::platform::SetLock* lock = pnd::platform::lockSet(scratch.path().c_str(), &busy);
    ASSERT_NE(nullptr, lock);
    const char* argv[] = {"java", "Installer", nullptr};
    int error = 0;
    ASSERT_EQ(0, pnd::platform::spawnProgram(pnd::platform::SpawnNoWait, program.c_str(), argv,
                                             &error));
    for (int i = 0; i < 600 && !fileExistsOnDisk(bin + "/fakejvm.holding"); ++i)
        pnd::platform::sleepMilliseconds(50);
    ASSERT_TRUE(fileExistsOnDisk(bin + "/fakejvm.holding"));

    // The launcher is gone, its installer still runs: the set is free.
    pnd::platform::unlockSet(lock);
    lock = pnd::platform::lockSet(scratch.path().c_str(), &busy);
    EXPECT_NE(nullptr, lock);
    EXPECT_FALSE(busy);
    pnd::platform::unlockSet(lock);
    fs::remove(bin + "/fakejvm.hold");
    for (int i = 0; i < 600 && !fileExistsOnDisk(bin + "/fakejvm.record"); ++i)
        pnd::platform::sleepMilliseconds(50);
}

}  // namespace
