// The removal of a set's directory on the host: a symbolic link inside is
// removed itself and what it points to stays; what cannot go is named in
// cleanup.log.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "cleanup/CleanupLog.h"
#include "cleanup/TreeRemoval.h"
#include "support/Environment.h"
#include "support/Scratch.h"

namespace {

using pnd::testing::fileExistsOnDisk;
using pnd::testing::logText;
using pnd::testing::readFile;
using pnd::testing::ScopedVariable;
using pnd::testing::ScratchDirectory;
using pnd::testing::writeFile;

// A set with files, a subdirectory and links to a directory and a file
// outside it; beside it a file of the user's own.
struct SetOnDisk {
    explicit SetOnDisk(const ScratchDirectory& scratch)
        : set(scratch.file("pnd1234")), outside(scratch.file("outside")) {
        EXPECT_EQ(0, mkdir(set.c_str(), 0755));
        EXPECT_EQ(0, mkdir((set + "/META-INF").c_str(), 0755));
        EXPECT_EQ(0, mkdir(outside.c_str(), 0755));
        writeFile(set + "/pndlaunch.exe", "launcher");
        writeFile(set + "/META-INF/MANIFEST.MF", "Name: install.jar\n");
        writeFile(outside + "/keep.txt", "the user's");
        writeFile(scratch.file("beside.txt"), "beside");
        EXPECT_EQ(0, symlink(outside.c_str(), (set + "/linked-directory").c_str()));
        EXPECT_EQ(0, symlink((outside + "/keep.txt").c_str(), (set + "/linked-file").c_str()));
        EXPECT_EQ(0, chmod((set + "/pndlaunch.exe").c_str(), 0444));
    }
    std::string set, outside;
};

TEST(TreeRemoval, RemovesTheLinksNotWhatTheyPointTo) {
    ScratchDirectory scratch;
    SetOnDisk disk(scratch);
    EXPECT_TRUE(pnd::removeTree(disk.set.c_str(), nullptr));
    EXPECT_FALSE(fileExistsOnDisk(disk.set));
    EXPECT_EQ("the user's", readFile(disk.outside + "/keep.txt"));
    EXPECT_EQ("beside", readFile(scratch.file("beside.txt")));
}

TEST(TreeRemoval, NamesWhatStaysInTheLog) {
    ScratchDirectory scratch;
    SetOnDisk disk(scratch);
    std::string faults = "delete:MANIFEST.MF";
    ScopedVariable setting("PND_HOST_FAULTS", &faults);
    pnd::CleanupLog cleanupLog(scratch.path().c_str());
    EXPECT_FALSE(pnd::removeTree(disk.set.c_str(), &cleanupLog));
    EXPECT_TRUE(fileExistsOnDisk(disk.set + "/META-INF/MANIFEST.MF"));
    EXPECT_FALSE(fileExistsOnDisk(disk.set + "/pndlaunch.exe"));
    EXPECT_FALSE(fileExistsOnDisk(disk.set + "/linked-directory"));
    EXPECT_EQ("the user's", readFile(disk.outside + "/keep.txt"));
    // The launcher's paths, with backslashes; the fault's access denied is
    // Windows' error 5, and the directories that stay are not empty.
    std::string log = logText(scratch, "cleanup.log");
    std::string manifest = "could not remove " + disk.set + "\\META-INF\\MANIFEST.MF (error 5)\n";
    std::string metaInf = "could not remove " + disk.set + "\\META-INF (error ";
    std::string set = "could not remove " + disk.set + " (error ";
    EXPECT_EQ(0u, log.find(manifest)) << log;
    EXPECT_EQ(manifest.size(), log.find(metaInf)) << log;
    EXPECT_NE(std::string::npos, log.find("\n" + set)) << log;
    EXPECT_EQ(3, std::count(log.begin(), log.end(), '\n')) << log;
}

TEST(TreeRemoval, NoLogWithoutAStartDirectory) {
    ScratchDirectory scratch;
    pnd::CleanupLog log("");
    log.line("not written");
    EXPECT_FALSE(fileExistsOnDisk(scratch.file("cleanup.log")));
}

}  // namespace
