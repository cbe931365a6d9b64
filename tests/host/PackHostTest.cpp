// The packer program pndpack on the host: a set packed behind a stub, the
// cabinet read back with libgcab, and every refusal leaving no output and no
// temporary file behind.
#include <gtest/gtest.h>
#include <libgcab.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "ChildProgram.h"
#include "pack/SetPayload.h"
#include "support/Scratch.h"

namespace fs = std::filesystem;

namespace pnd {
namespace testing {
namespace {

const fs::path CleanSet = fs::path(PND_SOURCE_DIR) / "tests" / "pndcheck" / "clean" / "set";
const fs::path Packer = fs::path(PND_BUILD_DIR) / "programs" / "pndpack";
// Any program of the build does as the stub.
const fs::path Stub = fs::path(PND_BUILD_DIR) / "standins" / "echoargs";
const std::string ProgramsLauncher = "the programs directory's launcher";
const std::string ProgramsCleanup = "the programs directory's cleanup";
const std::string OwnLauncher = "the set's launcher";
const std::string OwnCleanup = "the set's cleanup";

// A cabinet's files by their stored names, in the cabinet's order, and
// the compression of its folders.
struct Cabinet {
    std::vector<std::string> names;
    std::map<std::string, std::string> bytes;
    std::vector<int> compressions;
};

// Reads a cabinet with libgcab and unpacks it into `where`.
Cabinet readCabinet(const std::string& bytes, const fs::path& where) {
    Cabinet cabinet;
    fs::create_directories(where / "unpacked");
    writeFile((where / "set.cab").string(), bytes);
    GFile* file = g_file_new_for_path((where / "set.cab").c_str());
    GFile* directory = g_file_new_for_path((where / "unpacked").c_str());
    GFileInputStream* stream = g_file_read(file, nullptr, nullptr);
    GCabCabinet* loaded = gcab_cabinet_new();
    GError* error = nullptr;
    if (stream && gcab_cabinet_load(loaded, G_INPUT_STREAM(stream), nullptr, &error)) {
        GPtrArray* folders = gcab_cabinet_get_folders(loaded);
        for (guint i = 0; i < folders->len; ++i) {
            GCabFolder* folder = GCAB_FOLDER(g_ptr_array_index(folders, i));
            cabinet.compressions.push_back(gcab_folder_get_comptype(folder));
            GSList* files = gcab_folder_get_files(folder);
            for (GSList* f = files; f; f = f->next)
                cabinet.names.push_back(gcab_file_get_name(GCAB_FILE(f->data)));
            g_slist_free(files);
        }
        if (gcab_cabinet_extract_simple(loaded, directory, nullptr, nullptr, nullptr,
                                        &error)) {
            for (const std::string& name : cabinet.names) {
                std::string path = name;
                for (char& c : path)
                    if (c == '\\') c = '/';
                cabinet.bytes[name] = readFile((where / "unpacked" / path).string());
            }
        }
    }
    EXPECT_EQ(error, nullptr) << (error ? error->message : "");
    if (error) g_error_free(error);
    g_object_unref(loaded);
    if (stream) g_object_unref(stream);
    g_object_unref(directory);
    g_object_unref(file);
    return cabinet;
}

bool readFrom(void* file, uint32_t offset, void* out, uint32_t size) {
    const std::string& bytes = *static_cast<const std::string*>(file);
    if (offset > bytes.size() || size > bytes.size() - offset) return false;
    memcpy(out, bytes.data() + offset, size);
    return true;
}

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

    // The cabinet of the packed file, after checking what lies around it.
    Cabinet packedCabinet() {
        std::string packed = readFile(output().string());
        std::string stub = readFile(Stub.string());
        EXPECT_EQ(packed.compare(0, stub.size(), stub), 0) << "the stub's bytes come first";
        EXPECT_EQ(packed.size() % PayloadAlignment, 0u);
        SetPayload payload;
        EXPECT_TRUE(locateSetPayload(readFrom, &packed, (uint32_t)packed.size(), &payload));
        EXPECT_EQ(payload.offset, stub.size());
        std::string cabinet = packed.substr(payload.offset, payload.size);
        EXPECT_EQ(crc32(0, cabinet.data(), cabinet.size()), payload.checksum);
        return readCabinet(cabinet, root_ / "read");
    }

    ScratchDirectory scratch_;
    fs::path root_;
};

TEST_F(PackHostTest, PacksTheSetBehindTheStub) {
    ASSERT_EQ(pack(), 0) << log();
    EXPECT_NE(log().find("8 files packed into"), std::string::npos) << log();
    Cabinet cabinet = packedCabinet();
    // In the order of names as Windows compares them, whatever the file
    // system's order.
    std::vector<std::string> expected = {
        "cleanup.exe", "install.jar",   "lib\\sub.txt", "META-INF\\MANIFEST.MF",
        "pnd.control", "pndlaunch.exe", "readme.txt",   "TestJvm.class"};
    EXPECT_EQ(cabinet.names, expected);
    EXPECT_EQ(cabinet.compressions, std::vector<int>{GCAB_COMPRESSION_MSZIP});
    EXPECT_EQ(cabinet.bytes["lib\\sub.txt"], "in a subdirectory\n");
    EXPECT_EQ(cabinet.bytes["pnd.control"], readFile((set() / "pnd.control").string()));
    EXPECT_EQ(cabinet.bytes["META-INF\\MANIFEST.MF"],
              readFile((set() / "META-INF" / "MANIFEST.MF").string()));
    EXPECT_EQ(namesIn(root_ / "out"), std::vector<std::string>{"packed.exe"});
}

TEST_F(PackHostTest, ReplacesAnEarlierPack) {
    writeFile(output().string(), "an earlier pack");
    ASSERT_EQ(pack(), 0) << log();
    EXPECT_EQ(packedCabinet().names.size(), 8u);
    EXPECT_EQ(namesIn(root_ / "out"), std::vector<std::string>{"packed.exe"});
}

TEST_F(PackHostTest, WarningsArePrintedAndThePackGoesOn) {
    fs::remove(set() / "TestJvm.class");
    ASSERT_EQ(pack(), 0) << log();
    EXPECT_NE(log().find("TestJvm.class: warning: the set has no TestJvm.class"), std::string::npos)
        << log();
    EXPECT_EQ(packedCabinet().names.size(), 7u);
}

TEST_F(PackHostTest, ProgramsDirectoryIsThePackersOwnByDefault) {
    fs::copy_file(Packer, programs() / "pndpack");
    ASSERT_EQ(pack({set().string(), output().string()}, Settings(), programs() / "pndpack"), 0)
        << log();
    EXPECT_EQ(packedCabinet().bytes["pndlaunch.exe"], ProgramsLauncher);
}

// ---------------------------------------------------------------- the set's own programs

struct ProgramsCase {
    const char* name;
    std::map<std::string, std::string> ownFiles;   // added to the set
    std::map<std::string, std::string> expected;   // in the cabinet
    std::vector<std::string> absent;               // not in the cabinet
};

void PrintTo(const ProgramsCase& c, std::ostream* os) { *os << c.name; }

class PackProgramsTest : public PackHostTest, public ::testing::WithParamInterface<ProgramsCase> {};

TEST_P(PackProgramsTest, SetsOwnProgramIsKept) {
    for (const auto& file : GetParam().ownFiles)
        writeFile((set() / file.first).string(), file.second);
    ASSERT_EQ(pack(), 0) << log();
    Cabinet cabinet = packedCabinet();
    for (const auto& file : GetParam().expected)
        EXPECT_EQ(cabinet.bytes[file.first], file.second) << file.first;
    for (const auto& name : GetParam().absent)
        EXPECT_EQ(std::count(cabinet.names.begin(), cabinet.names.end(), name), 0) << name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PackProgramsTest,
    ::testing::Values(
        ProgramsCase{"NoneInTheSet", {},
                     {{"pndlaunch.exe", ProgramsLauncher}, {"cleanup.exe", ProgramsCleanup}}, {}},
        ProgramsCase{"OwnLauncher", {{"pndlaunch.exe", OwnLauncher}},
                     {{"pndlaunch.exe", OwnLauncher}, {"cleanup.exe", ProgramsCleanup}}, {}},
        ProgramsCase{"BothOwnInCapitals",
                     {{"PNDLAUNCH.EXE", OwnLauncher}, {"CleanUp.exe", OwnCleanup}},
                     {{"PNDLAUNCH.EXE", OwnLauncher}, {"CleanUp.exe", OwnCleanup}},
                     {"pndlaunch.exe", "cleanup.exe"}}),
    [](const ::testing::TestParamInfo<ProgramsCase>& info) {
        return std::string(info.param.name);
    });

// ---------------------------------------------------------------- refusals

struct RefusalCase {
    const char* name;
    std::function<void(const fs::path& set, const fs::path& programs)> change;
    std::string message;  // in the output
    Settings settings;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class PackRefusalTest : public PackHostTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(PackRefusalTest, NothingIsWritten) {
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
    const fs::path inside = set() / "lib" / "p.exe";
    EXPECT_EQ(pack({"--programs", programs().string(), set().string(), inside.string()}), 2);
    EXPECT_NE(log().find("lies inside the set directory"), std::string::npos) << log();
    EXPECT_EQ(namesIn(set() / "lib"), std::vector<std::string>{"sub.txt"});
}

TEST_F(PackHostTest, WrongCommandLines) {
    const std::vector<std::vector<std::string>> lines = {
        {}, {"set"}, {"set", "out.exe", "more"}, {"--verbose", "set", "out.exe"}, {"--programs"}};
    for (const auto& line : lines) {
        EXPECT_EQ(pack(line), 3) << line.size();
        EXPECT_NE(log().find("usage: pndpack"), std::string::npos);
    }
}

}  // namespace
}  // namespace testing
}  // namespace pnd
