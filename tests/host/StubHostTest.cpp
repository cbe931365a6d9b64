// The host's stub of a packed set, the real program with a container written
// by the packer's writer appended: it unpacks into a new directory of the temporary
// directory, runs the launcher there with its own arguments and ends with its
// exit code; a damaged file or a name leaving the directory ends with a box,
// a line in unpack.log and nothing unpacked left.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/ChildProgram.h"
#include "support/PackedFile.h"
#include "support/Scratch.h"

namespace {

namespace fs = std::filesystem;
using pnd::testing::SetEntry;
using pnd::testing::ChildProgram;
using pnd::testing::readFile;
using pnd::testing::ScratchDirectory;
using pnd::testing::writeFile;

class StubHost : public ::testing::Test {
protected:
    StubHost() : start(scratch.file("start")), temporary(scratch.file("temp")) {
        fs::create_directories(start);
        fs::create_directories(temporary);
    }

    // The stub with a container of `files` appended; `damage` changes the
    // packed bytes afterwards.
    std::string pack(const std::vector<SetEntry>& files,
                     void (*damage)(std::string&) = nullptr) {
        std::string packed = pnd::testing::packedFile(
            readFile(std::string(PND_BUILD_DIR) + "/programs/pndstub"),
            pnd::testing::containerOf(scratch.path(), files));
        if (damage) damage(packed);
        std::string program = scratch.file("setup");
        writeFile(program, packed);
        chmod(program.c_str(), 0755);
        return program;
    }

    pnd::testing::Outcome run(const std::string& program, const std::vector<std::string>& arguments) {
        ChildProgram stub(program, arguments, start,
                          {{"TMPDIR", temporary}, {"TMP", temporary}, {"TEMP", temporary},
                           {"PND_HOST_BOXES", scratch.file("boxes.txt")},
                           {"PND_ECHOARGS_FILE", scratch.file("launcher.txt")},
                           {"PND_ECHOARGS_EXIT", "7"}},
                          scratch.file("output.txt"));
        return stub.wait();
    }

    std::vector<std::string> unpackedDirectories() {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(temporary))
            names.push_back(entry.path().filename().string());
        return names;
    }

    std::vector<SetEntry> setWith(const SetEntry& last) {
        return {{"pndlaunch.exe", readFile(pnd::testing::standinPath("echoargs"))},
                {"lib\\data.txt", "data"},
                last};
    }

    ScratchDirectory scratch;
    std::string start, temporary;
};

TEST_F(StubHost, RunsTheLauncherInTheUnpackedSetAndEndsWithItsExitCode) {
    std::string program = pack(setWith({"readme.txt", "readme"}));
    pnd::testing::Outcome outcome = run(program, {"-q", "C:\\Target"});
    EXPECT_EQ(7, outcome.exitCode) << readFile(scratch.file("output.txt"));

    std::string record = readFile(scratch.file("launcher.txt"));
    EXPECT_NE(std::string::npos,
              record.find("argc=3\narg=pndlaunch.exe\narg=-q\narg=C:\\Target\n"))
        << record;
    std::vector<std::string> directories = unpackedDirectories();
    ASSERT_EQ(1u, directories.size());
    EXPECT_EQ(0u, directories[0].find("pnd"));
    std::string unpacked = temporary + "/" + directories[0];
    EXPECT_EQ("data", readFile(unpacked + "/lib/data.txt"));
    EXPECT_EQ("readme", readFile(unpacked + "/readme.txt"));
    // Written in text mode, as the launcher reads it: CR LF on every side.
    EXPECT_EQ(fs::canonical(start).string() + "\r\n", readFile(unpacked + "/startdir.txt"));
    EXPECT_FALSE(fs::exists(start + "/unpack.log"));
}

struct BadPacking {
    const char* name;
    SetEntry last;
    void (*damage)(std::string&);
    const char* box;
};

const BadPacking BadPackings[] = {
    {"Truncated", {"readme.txt", "readme"}, [](std::string& f) { f.resize(f.size() - 30); },
     "The installation program "},
    {"Altered", {"readme.txt", "readme"}, [](std::string& f) { f[f.size() - 40] ^= 1; },
     "The installation program "},
    {"NameLeavingTheDirectory", {"..\\outside.txt", "out"}, nullptr,
     "The installation set holds a file name that would leave its directory: ..\\outside.txt"},
};

class StubHostBadPacking : public StubHost, public ::testing::WithParamInterface<BadPacking> {};

TEST_P(StubHostBadPacking, EndsWithABoxAndLeavesNothing) {
    const BadPacking& c = GetParam();
    pnd::testing::Outcome outcome = run(pack(setWith(c.last), c.damage), {});
    EXPECT_EQ(1, outcome.exitCode);
    EXPECT_TRUE(unpackedDirectories().empty());
    EXPECT_FALSE(fs::exists(scratch.file("outside.txt")));
    EXPECT_FALSE(fs::exists(scratch.file("launcher.txt")));
    std::string boxes = readFile(scratch.file("boxes.txt"));
    EXPECT_NE(std::string::npos, boxes.find(c.box)) << boxes;
    EXPECT_NE(std::string::npos, readFile(start + "/unpack.log").find(c.box));
}

INSTANTIATE_TEST_SUITE_P(Cases, StubHostBadPacking, ::testing::ValuesIn(BadPackings),
                         [](const ::testing::TestParamInfo<BadPacking>& info) { return info.param.name; });

}  // namespace
