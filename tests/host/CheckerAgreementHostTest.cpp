// The set checker against the launcher: each set of the table is checked by
// the checker program (pndcheck --explain --json) and run by the launcher
// program on a machine of stand-in runtimes. The verdict must match the
// outcome (errors exactly when the installer does not start as a runtime
// would run it), the launcher must take the runtime the row names, and the
// installer's argument vector must be the one the explanation predicted.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "ChildProgram.h"
#include "support/FakeJvm.h"
#include "support/Scratch.h"

namespace fs = std::filesystem;

namespace pnd {
namespace testing {
namespace {

// A stand-in runtime of the machine, at <machine>/rt/<id>.
struct Runtime {
    // Names the runtime's directory under rt and is what a row's `taken` refers to.
    std::string id;
    std::string version;
    bool jrePrograms;  // jre.exe and jrew.exe beside java.exe and javaw.exe
    // False registers the runtime under JavaSoft\JDK\<version> instead.
    bool oldKey;       // registered as a 1.1 runtime was (Java Runtime Environment\1.1)
};

struct AgreementCase {
    const char* name;
    std::string control;
    std::vector<Runtime> runtimes;
    std::vector<std::string> setFiles;  // more files of the set, empty
    bool quiet;
    std::string taken;     // the runtime that starts the installer; "" none
    std::string predicted; // the explanation's line of that start
    // A jar of tests/pndcheck as install.jar, its main class and its class
    // file version; none: a placeholder, which no runtime reads.
    std::string installerJar = "";
    std::string mainClass = "com.example.setup.Main";
    int classVersion = 0;
};

// Found by GoogleTest through the argument's namespace, so a failing row is shown by its name
// rather than as raw bytes.
void PrintTo(const AgreementCase& c, std::ostream* os) { *os << c.name; }

// The lines that let a runtime reach the main class. Rows append them after their own keys; rows
// that change the class path, the switch or the main class spell all their lines out.
const std::string Installer = "jvmClasspathSwitch=-cp\nloaderClasspath=.;install.jar\n"
                              "loaderJavaCommand=com.example.setup.Main\n";

// ------------------------------------------------------------ the checker's words

// The JSON string that starts at `at` (its opening quote), unescaped.
std::string jsonString(const std::string& line, size_t at) {
    // Reads up to the next unescaped quote, or to the end of the line when there is none.
    std::string out;
    for (size_t i = at + 1; i < line.size() && line[i] != '"'; ++i) {
        if (line[i] != '\\') {
            out += line[i];
            continue;
        }
        char escaped = line[++i];
        if (escaped == 'u') {
            out += (char)std::stoi(line.substr(i + 1, 4), nullptr, 16);
            i += 4;
        } else {
            out += escaped;
        }
    }
    return out;
}

// Matches the exact text "name":" with no blank after the colon. For {"kind":"explain"} the match
// is at 1, and 1 + 4 + 3 = 8 is the value's opening quote, where jsonString starts. A missing
// field gives an empty string.
std::string field(const std::string& line, const std::string& name) {
    size_t at = line.find("\"" + name + "\":\"");
    return at == std::string::npos ? "" : jsonString(line, at + name.size() + 3);
}

// The message of the explanation's line `code`.
std::string explained(const std::string& output, const std::string& code) {
    // Goes through the output line by line; the first explain line with the code wins.
    size_t start = 0;
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        // Without a final newline `end` is npos, and substr cuts the oversized length down to the
        // rest of the output.
        std::string line = output.substr(start, end - start);
        if (field(line, "kind") == "explain" && field(line, "code") == code)
            return field(line, "message");
        start = end == std::string::npos ? output.size() : end + 1;
    }
    // Not empty, so that the comparison of arguments fails with the missing code in its message.
    return "<no line " + code + ">";
}

// A command line split as a Windows program's C runtime splits it.
std::vector<std::string> splitCommandLine(const std::string& line) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i == line.size()) break;
        std::string word;
        bool quoted = false;
        // Blanks end a word only outside quotes, so -cp "a b" gives the two words -cp and a b.
        // Quotes may open and close within a word.
        for (; i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t')); ++i) {
            // Backslashes are counted first because their meaning depends on what follows: before
            // a quote each pair gives one backslash and an odd one left over makes the quote
            // literal. Thus \" gives a quote character, while \\" gives one backslash and switches
            // quoting.
            size_t backslashes = 0;
            while (i < line.size() && line[i] == '\\') ++backslashes, ++i;
            if (i < line.size() && line[i] == '"') {
                word.append(backslashes / 2, '\\');
                if (backslashes % 2) word += '"';
                else quoted = !quoted;
            } else {
                word.append(backslashes, '\\');
                if (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) word += line[i];
                else --i;
            }
        }
        // Pushed even when empty: "" on a command line is an argument of its own.
        words.push_back(word);
    }
    return words;
}

// As a runtime reads its arguments: options, "-cp" with its class path, then
// the main class. True when that class is `mainClass`.
bool runsMainClass(const std::vector<std::string>& arguments, const std::string& mainClass) {
    // Index 0 is the program. For javaw.exe -cp a;b Main the index goes from 1 to 3, where Main
    // stands. If the class path comes without its switch, the scan stops on the class path and the
    // answer is false. A "-cp" at the very end moves the index past the end, which the bounds
    // check covers.
    size_t i = 1;
    while (i < arguments.size() && !arguments[i].empty() && arguments[i][0] == '-')
        i += arguments[i] == "-cp" || arguments[i] == "-classpath" ? 2 : 1;
    return i < arguments.size() && arguments[i] == mainClass;
}

// ------------------------------------------------------------ the machine

class Machine {
public:
    // Keeps a reference to the row, which must outlive the machine.
    Machine(const std::string& root, const AgreementCase& c) : root_(root), case_(c) {}

    const std::string& root() const { return root_; }
    std::string set() const { return root_ + "/set"; }
    // Only a path to pass to the installer; layOut makes no such directory.
    std::string destination() const { return root_ + "/installed"; }

    void layOut() const {
        fs::create_directories(set() + "/META-INF");
        fs::create_directories(root_ + "/windows");
        writeFile(set() + "/pnd.control", case_.control);
        writeFile(set() + "/META-INF/MANIFEST.MF", "Manifest-Version: 1.0\r\n");
        writeFile(set() + "/TestJvm.class", "placeholder class");
        if (case_.installerJar.empty())
            writeFile(set() + "/install.jar", "installer archive");
        else
            fs::copy_file(std::string(PND_SOURCE_DIR) + "/tests/pndcheck/" + case_.installerJar,
                          set() + "/install.jar");
        for (const std::string& name : case_.setFiles) writeFile(set() + "/" + name, "");
        if (case_.control.find("jvmSelfExtractor=jresetup.exe") != std::string::npos)
            fs::copy_file(standinPath("fakeextractor"), set() + "/jresetup.exe");

        std::string registry =
            "REGEDIT4\n\n"
            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion]\n"
            "\"SystemRoot\"=\"" + root_ + "/windows\"\n\n"
            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion]\n"
            "\"ProgramFilesDir\"=\"\"\n\n";
        for (const Runtime& runtime : case_.runtimes) {
            std::string home = root_ + "/rt/" + runtime.id;
            for (const char* name : {"java.exe", "javaw.exe", "jre.exe", "jrew.exe"})
                if (runtime.jrePrograms || name[1] == 'a')
                    layFakeJvm(home + "/bin", name, runtime.version);
            if (runtime.oldKey)
                registry +=
                    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\JavaSoft\\Java Runtime Environment]\n"
                    "\"CurrentVersion\"=\"1.1\"\n\n"
                    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\JavaSoft\\Java Runtime Environment\\1.1]\n"
                    "\"JavaHome\"=\"" + home + "\"\n\"MicroVersion\"=\"8\"\n\n";
            else
                registry += "[HKEY_LOCAL_MACHINE\\SOFTWARE\\JavaSoft\\JDK\\" + runtime.version +
                            "]\n\"JavaHome\"=\"" + home + "\"\n\n";
        }
        writeFile(root_ + "/registry.reg", registry);
    }

    // For the launcher only; the checker runs without them. Empty values matter too: ChildProgram
    // drops an inherited variable that is named here, so a JAVA_HOME of the computer running the
    // tests cannot add a runtime.
    Settings settings() const {
        return {{"PND_HOST_REGISTRY", root_ + "/registry.reg"},
                {"PND_HOST_BOXES", root_ + "/boxes.txt"},
                {"PND_HOST_WINVER", "0x0A280105"},
                {"PND_HOST_STOP_AFTER", ""},
                {"PND_HOST_STEPS", ""},
                {"JAVA_HOME", ""},
                {"PND_FAKEJVM", standinPath("fakejvm")},
                {"PND_FAKEJVM_VERSION", "1.8.0_391"}};
    }

    // Where the installer was started: the directory of the program and the start.
    bool installerStart(std::string& directory, FakeJvmStart& start) const {
        // Searches the whole machine, not just rt, because a runtime from the set's extractor lies
        // elsewhere. The first record with a start in it decides, and its last start is taken.
        // When nothing was started the caller's variables stay untouched.
        for (const auto& entry : fs::recursive_directory_iterator(root_)) {
            if (entry.path().filename() != "fakejvm.record") continue;
            std::vector<FakeJvmStart> starts = readFakeJvmStarts(entry.path().parent_path().string());
            if (starts.empty()) continue;
            directory = entry.path().parent_path().string();
            start = starts.back();
            return true;
        }
        return false;
    }

private:
    std::string root_;
    const AgreementCase& case_;
};

// ------------------------------------------------------------ the table

// The runtime the set's self-extractor installed.
const char* const SetsOwn = "<the set's own>";
const Runtime Jdk11 = {"jdk11", "11.0.2", false, false};
const Runtime Jdk17 = {"jdk17", "17.0.10", false, false};

std::vector<AgreementCase> cases() {
    std::vector<AgreementCase> all;
    all.push_back({"NewestInRange", "jvmCommandName=java\njvmMinVersion=1.8\n" + Installer,
                   {Jdk11, Jdk17}, {}, false, "jdk17", "started"});
    all.push_back({"Quiet", "jvmCommandName=java\njvmMinVersion=1.8\n" + Installer,
                   {Jdk17}, {}, true, "jdk17", "started-quiet"});
    all.push_back({"UsersOwnTrace", "jvmCommandName=java\njvmMinVersion=1.8\n" + Installer,
                   {Jdk17}, {"jinstall.log"}, false, "jdk17", "console"});
    // A jre program in a runtime that has only java.exe and javaw.exe: javaw.exe,
    // and without the swing archive, which only the jre programs take.
    all.push_back({"JreStandsInAsJavaw",
                   "jvmCommandName=jre\njvmMinVersion=1.8\njvmClasspathSwitch=-cp\n"
                   "loaderClasspath=.;install.jar;swingall.jar\n"
                   "loaderJavaCommand=com.example.setup.Main\n",
                   {Jdk17}, {"swingall.jar"}, false, "jdk17", "started-fallback"});
    all.push_back({"JreOfAnOldRuntime",
                   "jvmCommandName=jre\njvmMinVersion=1.1.8\njvmClasspathSwitch=-cp\n"
                   "loaderClasspath=.;install.jar;swingall.jar\n"
                   "loaderJavaCommand=com.example.setup.Main\n",
                   {{"jre118", "1.1.8", true, true}}, {"swingall.jar"}, false, "jre118",
                   "started"});
    all.push_back({"ClassPathWithABlank",
                   "jvmCommandName=java\njvmMinVersion=1.8\njvmClasspathSwitch=-cp\n"
                   "loaderClasspath=.;install.jar;my lib.jar\n"
                   "loaderJavaCommand=com.example.setup.Main -v\n",
                   {Jdk17}, {"my lib.jar"}, false, "jdk17", "started"});
    // Bounds the text rule once read otherwise: none of these runtimes fits.
    all.push_back({"MinimumAboveMaximumByUpdate",
                   "jvmCommandName=java\njvmMinVersion=1.8.0_40\njvmMaxVersion=1.8.0_5\n" +
                       Installer,
                   {{"jdk8u5", "1.8.0_5", false, false}, {"jdk8u40", "1.8.0_40", false, false}},
                   {}, false, "", ""});
    all.push_back({"MinimumAboveMaximumByMajor",
                   "jvmCommandName=java\njvmMinVersion=11\njvmMaxVersion=8\n" + Installer,
                   {{"jdk9", "9.0.4", false, false}, Jdk11}, {}, false, "", ""});
    all.push_back({"MaximumBoundsTheUpdate",
                   "jvmCommandName=java\njvmMinVersion=1.8\njvmMaxVersion=1.8.0_5\n" + Installer,
                   {{"jdk8u5", "1.8.0_5", false, false}, {"jdk8u40", "1.8.0_40", false, false}},
                   {}, false, "jdk8u5", "started"});
    all.push_back({"OnlyAMaximum", "jvmCommandName=java\njvmMaxVersion=11\n" + Installer,
                   {Jdk11, Jdk17}, {}, false, "", ""});
    all.push_back({"NoVersion", "jvmCommandName=java\n" + Installer, {Jdk17}, {}, false, "",
                   ""});
    all.push_back({"ProgramNameWithABlank", "jvmCommandName=java \njvmMinVersion=1.8\n" + Installer,
                   {Jdk17}, {}, false, "", ""});
    // The runtime takes the class path for its main class.
    all.push_back({"NoClasspathSwitch",
                   "jvmCommandName=java\njvmMinVersion=1.8\nloaderClasspath=.;install.jar\n"
                   "loaderJavaCommand=com.example.setup.Main\n",
                   {Jdk17}, {}, false, "jdk17", "started"});
    {
        // The main class is the 19th key line, which the launcher does not read.
        std::string control = "jvmCommandName=java\njvmMinVersion=1.8\njvmClasspathSwitch=-cp\n"
                              "loaderClasspath=.;install.jar\n";
        for (int i = 0; i < 14; ++i) control += "jvmName=JRE\n";
        control += "loaderJavaCommand=com.example.setup.Main\n";
        all.push_back({"KeyLinePastTheLimit", control, {Jdk17}, {}, false, "jdk17", "started"});
    }
    all.push_back({"NulByteInAComment",
                   std::string("# a NUL\0 in a comment\n", 22) +
                       "jvmCommandName=java\njvmMinVersion=1.8\n" + Installer,
                   {Jdk17}, {}, false, "jdk17", "started"});
    all.push_back({"SetsOwnRuntime",
                   "jvmCommandName=java\njvmMinVersion=1.8\nsearchForJvm=no\n"
                   "jvmSelfExtractor=jresetup.exe\njvmVersion=1.8\n" + Installer,
                   {Jdk17}, {}, false, SetsOwn, "started"});
    // The installer's classes against the runtime taken: classes for Java 11
    // in a set that admits Java 8, on a machine with only Java 8; and in one
    // that asks for 11, where Java 11 is taken.
    const Runtime Jdk8 = {"jdk8", "1.8.0_391", false, false};
    const std::string Java11Installer = "jvmClasspathSwitch=-cp\nloaderClasspath=.;install.jar\n"
                                        "loaderJavaCommand=com.example.Setup\n";
    all.push_back({"InstallerTooNewForTheRange",
                   "jvmCommandName=java\njvmMinVersion=1.8\n" + Java11Installer, {Jdk8}, {},
                   false, "jdk8", "started", "class-too-new/set/install.jar", "com.example.Setup",
                   55});
    all.push_back({"InstallerFitsTheRange",
                   "jvmCommandName=java\njvmMinVersion=11\n" + Java11Installer, {Jdk8, Jdk11}, {},
                   false, "jdk11", "started", "class-fits/set/install.jar", "com.example.Setup",
                   55});
    return all;
}

// ------------------------------------------------------------ the test

// The feature release of a version text: 8 for 1.8.0_391, 11 for 11.0.2.
int feature(const std::string& version) {
    int first = std::stoi(version);
    return first == 1 ? std::stoi(version.substr(2)) : first;
}

// Whether the runtime in `directory` loads the installer's classes, as a
// real one refuses a class file newer than itself.
bool runtimeLoads(const AgreementCase& c, const std::string& directory) {
    if (!c.classVersion) return true;
    for (const Runtime& runtime : c.runtimes)
        if (directory.find("/rt/" + runtime.id + "/") != std::string::npos)
            return feature(runtime.version) >= c.classVersion - 44;
    return false;
}

class CheckerAgreement : public ::testing::TestWithParam<AgreementCase> {};

TEST_P(CheckerAgreement, VerdictAndPredictionMatchTheRun) {
    const AgreementCase& c = GetParam();
    ScratchDirectory scratch;
    Machine machine(scratch.file("machine"), c);
    machine.layOut();

    std::string checkerOutput = scratch.file("pndcheck.txt");
    ChildProgram checker(std::string(PND_BUILD_DIR) + "/programs/pndcheck",
                         {"--explain", "--json", machine.set()}, scratch.path(), Settings(),
                         checkerOutput);
    int status = checker.wait().exitCode;
    std::string words = readFile(checkerOutput);
    bool errors = status == 2;

    std::vector<std::string> arguments;
    if (c.quiet) arguments = {"-q", machine.destination()};
    runLauncher(machine.set(), machine.settings(), scratch.file("launcher.txt"), arguments);

    std::string directory;
    FakeJvmStart start;
    bool started = machine.installerStart(directory, start);
    bool installerRuns = started && runsMainClass(start.arguments, c.mainClass) &&
                         runtimeLoads(c, directory);
    EXPECT_EQ(errors, !installerRuns) << "pndcheck exit " << status << "\n"
                                      << words << "installer: " << start.commandLine;
    if (c.taken.empty()) {
        EXPECT_FALSE(started) << start.commandLine;
        return;
    }
    ASSERT_TRUE(started) << words << readFile(scratch.file("launcher.txt"));
    if (c.taken == SetsOwn)
        EXPECT_EQ(std::string::npos, directory.find("/rt/")) << directory;
    else
        EXPECT_EQ(machine.root() + "/rt/" + c.taken + "/bin", directory);
    std::string line = explained(words, c.predicted);
    size_t placeholder = line.find(" DEST");
    if (placeholder != std::string::npos) line.replace(placeholder + 1, 4, machine.destination());
    EXPECT_EQ(splitCommandLine(line), start.arguments)
        << "predicted: " << line << "\nstarted:   " << start.commandLine;
}

INSTANTIATE_TEST_SUITE_P(Table, CheckerAgreement, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<AgreementCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace testing
}  // namespace pnd
