// Host-only: environment names are case-sensitive here, so each of the three
// spellings of PATH can be set alone; links give one file two names; and the
// host layer's fault setting makes a read, a close or a rename fail on cue.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <iterator>
#include <string>

#include "HostTestEnvironment.h"
#include "util/FileHelpers.h"

namespace fs = std::filesystem;
using pnd::testing::fileExistsOnDisk;
using pnd::testing::readFile;
using pnd::testing::ScopedVariable;
using pnd::testing::ScratchDirectory;
using pnd::testing::writeFile;

namespace {

// The three spellings of PATH removed for a case, put back afterwards.
class FileHelpersPathVariable : public ::testing::Test {
protected:
    ScopedVariable lower_{"path", nullptr};
    ScopedVariable upper_{"PATH", nullptr};
    ScopedVariable mixed_{"Path", nullptr};
};

TEST_F(FileHelpersPathVariable, TriesLowerThenUpperThenMixedCase) {
    EXPECT_EQ(nullptr, pnd::pathVariable());

    setenv("Path", "/mixed", 1);
    ASSERT_NE(nullptr, pnd::pathVariable());
    EXPECT_STREQ("/mixed", pnd::pathVariable());

    setenv("PATH", "/upper", 1);
    EXPECT_STREQ("/upper", pnd::pathVariable());

    setenv("path", "/lower", 1);
    EXPECT_STREQ("/lower", pnd::pathVariable());
}

// A hard link and a symbolic link are the same file under another name.
TEST(FileHelpersCopyFileHost, NeverCopiesAFileOntoALinkToItself) {
    ScratchDirectory scratch;
    writeFile(scratch.file("errors.log"), "the run's errors");
    fs::create_hard_link(scratch.file("errors.log"), scratch.file("hard.log"));
    fs::create_symlink(scratch.file("errors.log"), scratch.file("soft.log"));
    for (const char* other : {"hard.log", "soft.log"}) {
        SCOPED_TRACE(other);
        EXPECT_FALSE(pnd::copyFile("errors.log", other));
        EXPECT_FALSE(pnd::copyFile(other, "errors.log"));
        EXPECT_EQ("the run's errors", readFile(scratch.file("errors.log")));
    }
}

int entries(const std::string& directory) {
    return (int)std::distance(fs::directory_iterator(directory), fs::directory_iterator());
}

// A read that fails, a close that fails (the last bytes never reached the
// disk) and a replacement that the system refuses: each gives false, an
// existing destination keeps its bytes, a new one is not left behind, and no
// file of a temporary name stays.
TEST(FileHelpersCopyFileHost, FailedReadCloseOrReplaceKeepsTheDestination) {
    const char* const faults[] = {"read:source.bin", "close:copy.bin", "flush:copy.bin"};
    for (const char* fault : faults) {
        for (bool existing : {true, false}) {
            // A new destination is written in place: there is nothing to flush
            // before a rename.
            if (!existing && std::string(fault).find("flush") == 0) continue;
            SCOPED_TRACE(std::string(fault) + (existing ? ", existing destination" : ""));
            ScratchDirectory scratch;
            writeFile(scratch.file("source.bin"), std::string(70000, 's'));
            if (existing) writeFile(scratch.file("copy.bin"), "keep me");
            std::string setting = fault;
            ScopedVariable faultSetting("PND_HOST_FAULTS", &setting);
            EXPECT_FALSE(pnd::copyFile("source.bin", "copy.bin"));
            if (existing)
                EXPECT_EQ("keep me", readFile(scratch.file("copy.bin")));
            else
                EXPECT_FALSE(fileExistsOnDisk(scratch.file("copy.bin")));
            EXPECT_EQ(existing ? 2 : 1, entries(scratch.path()));
        }
    }
}

// The replace keeps the destination's mode; where the system refuses it
// (the host's rename fault stands for a file held open), or where the
// directory leaves no room for the temporary's name, the copy is written
// into the destination, and no temporary stays.
TEST(FileHelpersCopyFileHost, ReplaceKeepsTheModeAndFallsBackToWritingInPlace) {
    const std::string longName(250, 'd');
    const struct {
        const char* name;
        std::string directory;
        const char* fault;
    } cases[] = {
        {"replaced", ".", ""},
        {"replace refused", ".", "rename:copy.bin"},
        {"no room for the temporary's name", longName, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDirectory scratch;
        fs::create_directories(scratch.file(c.directory));
        const std::string destination = c.directory + "/copy.bin";
        writeFile(scratch.file("source.bin"), std::string(70000, 's'));
        writeFile(scratch.file(destination), "old bytes");
        fs::permissions(scratch.file(destination), fs::perms(0750));
        std::string setting = c.fault;
        ScopedVariable faultSetting("PND_HOST_FAULTS", &setting);
        EXPECT_TRUE(pnd::copyFile("source.bin", destination.c_str()));
        EXPECT_EQ(std::string(70000, 's'), readFile(scratch.file(destination)));
        EXPECT_EQ(fs::perms(0750), fs::status(scratch.file(destination)).permissions() & fs::perms::all);
        EXPECT_EQ(1, entries(scratch.file(c.directory)) - (c.directory == "." ? 1 : 0));
    }
}

}  // namespace
