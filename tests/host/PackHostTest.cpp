// The packer program pndpack on the host: a set packed behind a stub, the
// container read back with the stub's reader, and every refusal leaving no
// output and no temporary file behind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "ChildProgram.h"
#include "pack/SetArchive.h"
#include "pack/SetPayload.h"
#include "support/Scratch.h"

namespace fs = std::filesystem;

namespace pnd {
namespace testing {
namespace {

// The tests run the packer as a child process on a scratch copy of a known set and judge it by
// exit code, printed output and the files it leaves. On success packedCabinet checks the stub,
// alignment, payload position and checksum, then hands the cabinet to readCabinet, which unpacks
// it with libgcab. Refusals change the set, the programs directory or the child's settings first,
// then expect exit code 2 and an empty output directory. The fixture's SetUp must have laid out
// the directories before a test alters them.
const fs::path CleanSet = fs::path(PND_SOURCE_DIR) / "tests" / "pndcheck" / "clean" / "set";
const fs::path Packer = fs::path(PND_BUILD_DIR) / "programs" / "pndpack";
// Any program of the build does as the stub.
const fs::path Stub = fs::path(PND_BUILD_DIR) / "standins" / "echoargs";
// The four texts differ, so the bytes found in the cabinet tell which copy of a program was
// packed. They need not be real programs.
const std::string ProgramsLauncher = "the programs directory's launcher";
const std::string ProgramsCleanup = "the programs directory's cleanup";
const std::string OwnLauncher = "the set's launcher";
const std::string OwnCleanup = "the set's cleanup";

// A container's files by their stored names, in the container's order, and
// their bytes.
struct Container {
    std::vector<std::string> names;
    std::map<std::string, std::string> bytes;
};

// The stub's reader, from memory into memory.
struct MemoryUnpacking {
    std::string bytes;
    size_t at = 0;
    Container container;
};

Container readContainer(const std::string& bytes) {
    MemoryUnpacking unpacking;
    unpacking.bytes = bytes;
    UnpackTarget target = {
        [](void*, const char*) { return true; },
        [](void* context, const char* name) {
            static_cast<MemoryUnpacking*>(context)->container.names.push_back(name);
            return true;
        },
        [](void* context, const char* bytes, size_t size) {
            Container& container = static_cast<MemoryUnpacking*>(context)->container;
            container.bytes[container.names.back()].append(bytes, size);
            return true;
        },
        [](void*) { return true; },
        &unpacking};
    ReadNext read = [](void* source, void* out, size_t size) {
        MemoryUnpacking& from = *static_cast<MemoryUnpacking*>(source);
        size_t got = std::min(size, from.bytes.size() - from.at);
        memcpy(out, from.bytes.data() + from.at, got);
        from.at += got;
        return (long)got;
    };
    EXPECT_EQ(unpackSetArchive(read, &unpacking, target), ArchiveUnpacked);
    return unpacking.container;
}

// Serves locateSetPayload as its reader, with a string in place of a file. The offset is checked
// first so that the subtraction cannot wrap, and no 32-bit sum is formed that could overflow. With
// 100 bytes, offset 90 and size 20, 20 > 10 refuses the read; offset 100 with size 0 is accepted.
bool readFrom(void* file, uint32_t offset, void* out, uint32_t size) {
    const std::string& bytes = *static_cast<const std::string*>(file);
    if (offset > bytes.size() || size > bytes.size() - offset) return false;
    memcpy(out, bytes.data() + offset, size);
    return true;
}

// Lists one level, without descending. The order is whatever the file system gives, which does no
// harm while callers expect at most one name.
std::vector<std::string> namesIn(const fs::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    return names;
}

// A copy of the clean set with a file in a subdirectory, the programs
// directory (a built program as the stub) and an empty directory for the
// output, in a scratch directory.
class PackHostTest : public ::testing::Test {
protected:
    // The copied set has no launcher or cleanup program of its own, so the packer must take both
    // from the programs directory unless a test adds them. The output directory starts empty,
    // which lets a test compare its whole listing.
    void SetUp() override {
        root_ = fs::path(scratch_.path());
        fs::copy(CleanSet, set(), fs::copy_options::recursive);
        fs::create_directories(set() / "lib");
        writeFile((set() / "lib" / "sub.txt").string(), "in a subdirectory\n");
        fs::create_directories(programs());
        fs::copy_file(Stub, programs() / "pndstub.exe");
        writeFile((programs() / "pndlaunch.exe").string(), ProgramsLauncher);
        writeFile((programs() / "cleanup.exe").string(), ProgramsCleanup);
        fs::create_directories(root_ / "out");
    }

    fs::path set() const { return root_ / "set"; }
    fs::path programs() const { return root_ / "programs"; }
    fs::path output() const { return root_ / "out" / "packed.exe"; }

    // Runs the packer with root_ as its working directory, waits for it to end and returns its
    // exit code. Its output goes to pack.log, so log() is meaningful only after a call.
    int pack(const std::vector<std::string>& arguments, const Settings& settings = Settings(),
             const fs::path& packer = Packer) {
        ChildProgram program(packer.string(), arguments, root_.string(), settings,
                             (root_ / "pack.log").string());
        return program.wait().exitCode;
    }
    int pack() {
        return pack({"--programs", programs().string(), set().string(), output().string()});
    }
    std::string log() const { return readFile((root_ / "pack.log").string()); }

    // The container of the packed file, after checking what lies around it.
    Container packedContainer() {
        std::string packed = readFile(output().string());
        std::string stub = readFile(Stub.string());
        EXPECT_EQ(packed.compare(0, stub.size(), stub), 0) << "the stub's bytes come first";
        EXPECT_EQ(packed.size() % PayloadAlignment, 0u);
        SetPayload payload;
        EXPECT_TRUE(locateSetPayload(readFrom, &packed, (uint32_t)packed.size(), &payload));
        EXPECT_EQ(payload.offset, stub.size());
        std::string container = packed.substr(payload.offset, payload.size);
        EXPECT_EQ(crc32(0, container.data(), container.size()), payload.checksum);
        return readContainer(container);
    }

    ScratchDirectory scratch_;
    fs::path root_;
};

TEST_F(PackHostTest, PacksTheSetBehindTheStub) {
    ASSERT_EQ(pack(), 0) << log();
    EXPECT_NE(log().find("8 files packed into"), std::string::npos) << log();
    Container container = packedContainer();
    // In the order of names as Windows compares them, whatever the file
    // system's order.
    std::vector<std::string> expected = {
        "cleanup.exe", "install.jar",   "lib\\sub.txt", "META-INF\\MANIFEST.MF",
        "pnd.control", "pndlaunch.exe", "readme.txt",   "TestJvm.class"};
    EXPECT_EQ(container.names, expected);
    EXPECT_EQ(container.bytes["lib\\sub.txt"], "in a subdirectory\n");
    EXPECT_EQ(container.bytes["pnd.control"], readFile((set() / "pnd.control").string()));
    EXPECT_EQ(container.bytes["META-INF\\MANIFEST.MF"],
              readFile((set() / "META-INF" / "MANIFEST.MF").string()));
    EXPECT_EQ(namesIn(root_ / "out"), std::vector<std::string>{"packed.exe"});
}

// A program, as a compiler's output is: 0777 less the umask.
TEST_F(PackHostTest, TheOutputIsExecutable) {
    mode_t mask = umask(027);
    int status = pack();
    umask(mask);
    ASSERT_EQ(status, 0) << log();
    EXPECT_EQ(fs::status(output()).permissions() & fs::perms::all,
              fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

TEST_F(PackHostTest, ReplacesAnEarlierPack) {
    writeFile(output().string(), "an earlier pack");
    ASSERT_EQ(pack(), 0) << log();
    EXPECT_EQ(packedContainer().names.size(), 8u);
    EXPECT_EQ(namesIn(root_ / "out"), std::vector<std::string>{"packed.exe"});
}

TEST_F(PackHostTest, WarningsArePrintedAndThePackGoesOn) {
    fs::remove(set() / "TestJvm.class");
    ASSERT_EQ(pack(), 0) << log();
    EXPECT_NE(log().find("TestJvm.class: warning: the set has no TestJvm.class"), std::string::npos)
        << log();
    EXPECT_EQ(packedContainer().names.size(), 7u);
}

TEST_F(PackHostTest, ProgramsDirectoryIsThePackersOwnByDefault) {
    fs::copy_file(Packer, programs() / "pndpack");
    ASSERT_EQ(pack({set().string(), output().string()}, Settings(), programs() / "pndpack"), 0)
        << log();
    EXPECT_EQ(packedContainer().bytes["pndlaunch.exe"], ProgramsLauncher);
}

// ---------------------------------------------------------------- the set's own programs

struct ProgramsCase {
    const char* name;
    std::map<std::string, std::string> ownFiles;   // added to the set
    std::map<std::string, std::string> expected;   // in the container
    std::vector<std::string> absent;               // not in the container
    bool replace = false;                          // --replace-programs
    std::vector<std::string> said = {};            // in the output
    std::vector<std::string> unsaid = {};          // not in the output
};

// GoogleTest finds this overload through the namespace of the type and prints the case's name in
// messages instead of the object's raw bytes. It must stay in the same namespace as the struct.
void PrintTo(const ProgramsCase& c, std::ostream* os) { *os << c.name; }

class PackProgramsTest : public PackHostTest, public ::testing::WithParamInterface<ProgramsCase> {};

TEST_P(PackProgramsTest, SetsOwnProgramIsKept) {
    for (const auto& file : GetParam().ownFiles)
        writeFile((set() / file.first).string(), file.second);
    std::vector<std::string> arguments = {"--programs", programs().string()};
    if (GetParam().replace) arguments.push_back("--replace-programs");
    arguments.insert(arguments.end(), {set().string(), output().string()});
    ASSERT_EQ(pack(arguments), 0) << log();
    for (const std::string& text : GetParam().said) EXPECT_NE(log().find(text), std::string::npos) << log();
    for (const std::string& text : GetParam().unsaid) EXPECT_EQ(log().find(text), std::string::npos) << log();
    Container container = packedContainer();
    for (const auto& file : GetParam().expected)
        EXPECT_EQ(container.bytes[file.first], file.second) << file.first;
    for (const auto& name : GetParam().absent)
        EXPECT_EQ(std::count(container.names.begin(), container.names.end(), name), 0) << name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PackProgramsTest,
    ::testing::Values(
        ProgramsCase{"NoneInTheSet", {},
                     {{"pndlaunch.exe", ProgramsLauncher}, {"cleanup.exe", ProgramsCleanup}}, {}},
        ProgramsCase{"OwnLauncher", {{"pndlaunch.exe", OwnLauncher}},
                     {{"pndlaunch.exe", OwnLauncher}, {"cleanup.exe", ProgramsCleanup}}, {}, false,
                     {"the set's own pndlaunch.exe differs from", "packing the set's"}},
        ProgramsCase{"OwnLauncherReplaced", {{"pndlaunch.exe", OwnLauncher}},
                     {{"pndlaunch.exe", ProgramsLauncher}, {"cleanup.exe", ProgramsCleanup}}, {},
                     true, {"pndlaunch.exe instead of the set's own pndlaunch.exe"}, {"differs"}},
        ProgramsCase{"OwnCopyOfTheSameLauncher", {{"pndlaunch.exe", ProgramsLauncher}},
                     {{"pndlaunch.exe", ProgramsLauncher}}, {}, false, {},
                     {"differs", "instead of"}},
        ProgramsCase{"BothOwnInCapitalsReplaced",
                     {{"PNDLAUNCH.EXE", OwnLauncher}, {"CleanUp.exe", OwnCleanup}},
                     {{"PNDLAUNCH.EXE", ProgramsLauncher}, {"CleanUp.exe", ProgramsCleanup}},
                     {"pndlaunch.exe", "cleanup.exe"}, true,
                     {"cleanup.exe instead of the set's own cleanup.exe"}},
        ProgramsCase{"BothOwnInCapitals",
                     {{"PNDLAUNCH.EXE", OwnLauncher}, {"CleanUp.exe", OwnCleanup}},
                     {{"PNDLAUNCH.EXE", OwnLauncher}, {"CleanUp.exe", OwnCleanup}},
                     {"pndlaunch.exe", "cleanup.exe"}}),
    [](const ::testing::TestParamInfo<ProgramsCase>& info) {
        return std::string(info.param.name);
    });

// A set that brings its own launcher needs none in the programs directory.
TEST_F(PackHostTest, SetsOwnLauncherNeedsNoneInThePrograms) {
    fs::remove(programs() / "pndlaunch.exe");
    writeFile((set() / "pndlaunch.exe").string(), OwnLauncher);
    ASSERT_EQ(pack(), 0) << log();
    EXPECT_EQ(log().find("pndlaunch.exe"), std::string::npos) << log();
    EXPECT_EQ(packedContainer().bytes["pndlaunch.exe"], OwnLauncher);
}

// ---------------------------------------------------------------- refusals

struct RefusalCase {
    const char* name;
    // Called after SetUp and before the packer runs, with the two scratch directories, so a case
    // can damage either without touching the source tree.
    std::function<void(const fs::path& set, const fs::path& programs)> change;
    std::string message;  // in the output
    // Passed to the child process alone. Cases that leave it out get empty settings.
    Settings settings;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class PackRefusalTest : public PackHostTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(PackRefusalTest, NothingIsWritten) {
    // The parameter's change must come before pack, since the packer reads both directories when
    // it starts.
    GetParam().change(set(), programs());
    EXPECT_EQ(pack({"--programs", programs().string(), set().string(), output().string()},
                   GetParam().settings),
              2);
    EXPECT_NE(log().find(GetParam().message), std::string::npos) << log();
    EXPECT_EQ(namesIn(root_ / "out"), std::vector<std::string>()) << "no output, no temporary";
}

void write(const fs::path& path, const std::string& bytes = "x") {
    writeFile(path.string(), bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PackRefusalTest,
    ::testing::Values(
        RefusalCase{"CheckerError",
                    [](const fs::path& set, const fs::path&) {
                        write(set / "pnd.control", "jvmMinVersion=1.8\njvmClasspathSwitch=-cp\n"
                                                   "loaderClasspath=install.jar\n");
                    },
                    "error: loaderJavaCommand is empty"},
        RefusalCase{"CheckerErrorNamed",
                    [](const fs::path& set, const fs::path&) { write(set / "__pndcomplete.sem"); },
                    "has errors: nothing was packed"},
        RefusalCase{"NameEndingInABlank",
                    [](const fs::path& set, const fs::path&) { write(set / "lib" / "notes "); },
                    "the set's file 'lib\\notes ' has a name that cannot be unpacked on Windows"},
        RefusalCase{"NameWithAStream",
                    [](const fs::path& set, const fs::path&) { write(set / "readme.txt:hidden"); },
                    "'readme.txt:hidden' has a name that cannot be unpacked"},
        RefusalCase{"DirectoryEndingInADot",
                    [](const fs::path& set, const fs::path&) {
                        fs::create_directories(set / "docs.");
                        write(set / "docs." / "a.txt");
                    },
                    "'docs.' has a name that cannot be unpacked"},
        RefusalCase{"NameWithABackslash",
                    [](const fs::path& set, const fs::path&) { write(set / "lib\\a.txt"); },
                    "'lib\\a.txt' has a name that cannot be unpacked"},
        RefusalCase{"NameNotUtf8",
                    [](const fs::path& set, const fs::path&) { write(set / "na\xEFve.txt"); },
                    "na\xEFve.txt is not UTF-8"},
        RefusalCase{"NamesOneOnWindows",
                    [](const fs::path& set, const fs::path&) { write(set / "README.TXT"); },
                    "'README.TXT' and 'readme.txt' of the set are one name on Windows"},
        RefusalCase{"LinkToADirectory",
                    [](const fs::path& set, const fs::path&) {
                        fs::create_directory_symlink(set, set / "lib" / "loop");
                    },
                    "is a link to a directory"},
        RefusalCase{"DeviceName",
                    [](const fs::path& set, const fs::path&) { write(set / "CON"); },
                    "the set's file 'CON' has a name that Windows reserves for a device"},
        RefusalCase{"DeviceNameWithAnExtension",
                    [](const fs::path& set, const fs::path&) { write(set / "lib" / "com1.log"); },
                    "the set's file 'lib\\com1.log' has a name that Windows reserves for a device"},
        RefusalCase{"DeviceNameInSmallLetters",
                    [](const fs::path& set, const fs::path&) { write(set / "nul.txt"); },
                    "'nul.txt' has a name that Windows reserves for a device"},
        RefusalCase{"LinkToAFileOutsideTheSet",
                    [](const fs::path& set, const fs::path&) {
                        write(set.parent_path() / "secret.key", "a key");
                        fs::create_symlink(set.parent_path() / "secret.key", set / "lib" / "key");
                    },
                    "is a link to a file outside the set"},
        RefusalCase{"StartDirectoryLeftByARun",
                    [](const fs::path& set, const fs::path&) { write(set / "startdir.txt"); },
                    "the set holds 'startdir.txt', which a run of the launcher leaves behind"},
        RefusalCase{"CleanupCopyLeftByARun",
                    [](const fs::path& set, const fs::path&) { write(set / "__cleanup.exe"); },
                    "the set holds '__cleanup.exe', which a run of the launcher leaves behind"},
        RefusalCase{"MarkerLeftByARun",
                    [](const fs::path& set, const fs::path&) { write(set / "__pndset.mark"); },
                    "the set holds '__pndset.mark', which a run of the launcher leaves behind"},
        RefusalCase{"NoStub",
                    [](const fs::path&, const fs::path& programs) {
                        fs::remove(programs / "pndstub.exe");
                    },
                    "has no pndstub.exe"},
        RefusalCase{"NoLauncherToAdd",
                    [](const fs::path&, const fs::path& programs) {
                        fs::remove(programs / "pndlaunch.exe");
                    },
                    "has no pndlaunch.exe"},
        RefusalCase{"StubNoProgram",
                    [](const fs::path&, const fs::path& programs) {
                        write(programs / "pndstub.exe", "text");
                    },
                    "pndstub.exe is no Windows program"},
        RefusalCase{"StubUnreadable", [](const fs::path&, const fs::path&) {},
                    "cannot read", {{"PND_HOST_FAULTS", "read:pndstub.exe"}}},
        RefusalCase{"OutputNotClosed", [](const fs::path&, const fs::path&) {},
                    "cannot write", {{"PND_HOST_FAULTS", "close:packed.exe"}}}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// A link to a file of the set packs the file.
TEST_F(PackHostTest, ALinkToAFileOfTheSetPacksTheFile) {
    fs::create_symlink(set() / "lib" / "sub.txt", set() / "lib" / "again.txt");
    EXPECT_EQ(pack(), 0) << log();
}

// The output over one of the programs it packs would ship this set inside
// every later pack: refused, and the program stays as it was.
TEST_F(PackHostTest, OutputOverItsOwnProgramsIsRefused) {
    for (const char* program : {"pndstub.exe", "pndlaunch.exe", "cleanup.exe"}) {
        fs::path target = programs() / program;
        std::string before = readFile(target.string());
        EXPECT_EQ(pack({"--programs", programs().string(), set().string(), target.string()}), 2)
            << program;
        EXPECT_NE(log().find("choose another output"), std::string::npos) << log();
        EXPECT_EQ(before, readFile(target.string())) << program;
    }
}

TEST_F(PackHostTest, OutputInsideTheSetIsRefused) {
    // The target lies in a subdirectory that already exists, so the refusal must look at the whole
    // path, not just at the output's direct parent.
    const fs::path inside = set() / "lib" / "p.exe";
    EXPECT_EQ(pack({"--programs", programs().string(), set().string(), inside.string()}), 2);
    EXPECT_NE(log().find("lies inside the set directory"), std::string::npos) << log();
    EXPECT_EQ(namesIn(set() / "lib"), std::vector<std::string>{"sub.txt"});
}

// Branding needs a Windows stub; the host's is none, and nothing is written.
TEST_F(PackHostTest, BrandingANonWindowsStubIsRefused) {
    EXPECT_EQ(pack({"--programs", programs().string(), "--product-name", "Acme",
                    "--product-version", "2.1", set().string(), output().string()}),
              2);
    EXPECT_NE(log().find("the stub is no Windows program"), std::string::npos) << log();
    EXPECT_EQ(namesIn(root_ / "out"), std::vector<std::string>());
}

TEST_F(PackHostTest, WrongCommandLines) {
    const std::vector<std::vector<std::string>> lines = {
        {}, {"set"}, {"set", "out.exe", "more"}, {"--verbose", "set", "out.exe"}, {"--programs"},
        {"--product-name", "Acme", "set", "out.exe"},
        {"--product-version", "2.1", "set", "out.exe"},
        {"--product-name", "Acme", "--product-version", "2.x", "set", "out.exe"},
        {"--product-name", "Acme", "--product-version", "1.2.3.4.5", "set", "out.exe"},
        {"--product-name", "Acme", "--product-version", "70000", "set", "out.exe"},
        {"--product-name", "", "--product-version", "2", "set", "out.exe"},
        {"--product-name", "A\x01", "--product-version", "2", "set", "out.exe"},
        {"--icon", "a.ico", "--icon", "b.ico", "set", "out.exe"}};
    for (const auto& line : lines) {
        EXPECT_EQ(pack(line), 3) << line.size();
        EXPECT_NE(log().find("usage: pndpack"), std::string::npos);
    }
}

}  // namespace
}  // namespace testing
}  // namespace pnd
