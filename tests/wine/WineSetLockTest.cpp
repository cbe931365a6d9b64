// The set's lock on Windows: one named mutex per directory, whatever spelling
// of the directory a launcher was started with (case, 8.3 short name, a
// trailing backslash, "..", a relative name, a second drive letter), and one
// that the programs the launcher starts never keep alive.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "platform/platform.h"
#include "support/FakeJvm.h"
#include "support/MappedDrive.h"
#include "support/Scratch.h"

namespace pnd {
namespace {

std::string upper(std::string text) {
    CharUpperBuffA(&text[0], (DWORD)text.size());
    return text;
}

std::string lower(std::string text) {
    CharLowerBuffA(&text[0], (DWORD)text.size());
    return text;
}

TEST(WineSetLock, IsOneLockForEverySpellingOfTheDirectory) {
    testing::ScratchDirectory scratch;
    std::string set = scratch.file("Long Set Name");
    ASSERT_TRUE(CreateDirectoryA(set.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA(scratch.file("Other").c_str(), nullptr));
    char shortName[MAX_PATH];
    DWORD length = GetShortPathNameA(set.c_str(), shortName, sizeof shortName);
    ASSERT_TRUE(length > 0 && length < sizeof shortName);
    ASSERT_NE(set, std::string(shortName));
    testing::MappedDrive drive(scratch.path());
    ASSERT_FALSE(drive.drive().empty());

    bool busy = true;
    platform::SetLock* lock = platform::lockSet(set.c_str(), &busy);
    ASSERT_NE(nullptr, lock);
    EXPECT_FALSE(busy);

    const std::string spellings[] = {set,
                                     upper(set),
                                     lower(set),
                                     set + "\\",
                                     shortName,
                                     lower(shortName),
                                     scratch.file("Other\\..\\Long Set Name"),
                                     "Long Set Name",  // relative to the current directory
                                     drive.drive() + "\\Long Set Name",
                                     drive.drive() + "\\LONG SET NAME\\"};
    for (const std::string& spelling : spellings) {
        busy = false;
        EXPECT_EQ(nullptr, platform::lockSet(spelling.c_str(), &busy)) << spelling;
        EXPECT_TRUE(busy) << spelling;
    }

    platform::SetLock* other = platform::lockSet(scratch.file("Other").c_str(), &busy);
    EXPECT_NE(nullptr, other);
    EXPECT_FALSE(busy);
    platform::SetLock* parent = platform::lockSet(scratch.path().c_str(), &busy);
    EXPECT_NE(nullptr, parent);

    platform::unlockSet(lock);
    lock = platform::lockSet(shortName, &busy);
    EXPECT_NE(nullptr, lock) << "the lock is free again once it is given back";
    platform::unlockSet(lock);
    platform::unlockSet(other);
    platform::unlockSet(parent);
}

TEST(WineSetLock, AProgramTheLauncherStartsDoesNotKeepIt) {
    testing::ScratchDirectory scratch;
    std::string bin = scratch.file("jre\\bin");
    std::string program = testing::layFakeJvm(bin, "javaw.exe", "1.1.8");
    testing::writeFile(bin + "\\fakejvm.hold", "");
    bool busy = false;
    platform::SetLock* lock = platform::lockSet(scratch.path().c_str(), &busy);
    ASSERT_NE(nullptr, lock);
    // The C runtime's spawn passes on every inheritable handle.
    const char* argv[] = {"javaw.exe", "Installer", nullptr};
    int error = 0;
    ASSERT_EQ(0, platform::spawnProgram(platform::SpawnNoWait, program.c_str(), argv, &error));
    for (int i = 0; i < 600 && !testing::fileExistsOnDisk(bin + "\\fakejvm.holding"); ++i)
        Sleep(50);
    ASSERT_TRUE(testing::fileExistsOnDisk(bin + "\\fakejvm.holding"));

    // The launcher lets go (as when it is killed); its installer still runs.
    platform::unlockSet(lock);
    lock = platform::lockSet(scratch.path().c_str(), &busy);
    EXPECT_NE(nullptr, lock);
    EXPECT_FALSE(busy);
    platform::unlockSet(lock);
    DeleteFileA((bin + "\\fakejvm.hold").c_str());
    for (int i = 0; i < 600 && !testing::fileExistsOnDisk(bin + "\\fakejvm.record"); ++i)
        Sleep(50);
}

}  // namespace
}  // namespace pnd
