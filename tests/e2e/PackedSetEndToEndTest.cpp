// The stub of a packed set under Wine, started as a user starts a download:
// it unpacks the set into a new directory of the temporary directory and runs
// the launcher there, and the launcher's clean-up program removes that
// directory afterwards. A packed file that is damaged or holds a name that
// leaves the directory, a disk that fills, a temporary directory that cannot
// be written: each ends with a box and a line in unpack.log, and nothing
// unpacked stays.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "e2e/Harness.h"
#include "pack/SetPayload.h"
#include "support/Environment.h"
#include "support/FakeJvm.h"
#include "support/PackedFile.h"
#include "support/Scratch.h"
#include "support/TestRegistry.h"

namespace {

using namespace pnd::e2e;
using pnd::testing::SetEntry;
using pnd::testing::fileExistsOnDisk;
using pnd::testing::readFile;
using pnd::testing::ScopedVariable;
using pnd::testing::ScratchDirectory;
using pnd::testing::writeFile;

std::string stubProgram() { return windowsPath(PND_STUB); }

// The bytes of a container of `entries`.
std::string containerOf(const ScratchDirectory& scratch, const std::vector<SetEntry>& entries) {
    return pnd::testing::containerOf(scratch.path(), entries);
}

// The build's stub with `container` appended, as the packer lays it out.
std::string packedFile(const std::string& container) {
    return pnd::testing::packedFile(readFile(stubProgram()), container);
}

// Runs `command` on the host, as root may, and waits for its end: its exit
// status, or -1.
int runOnHost(const ScratchDirectory& scratch, const std::string& command) {
    return runOnHostShell(command, scratch.file("host-status.txt"));
}

class PackedSet : public ::testing::Test {
protected:
    PackedSet()
        : start(scratch.file("Documents and Settings\\Jo\\Desktop")),
          temporary(scratch.file("Documents and Settings\\Jo\\Local Settings\\Temp")),
          tmp("TMP", temporary),
          temp("TEMP", temporary) {
        makeDirectories(start);
        makeDirectories(temporary);
        writeFile(temporary + "\\beside.txt", "the user's");
    }

    // Starts the packed file `program` from the start directory; the text of
    // the error box of the stub, or of the launcher it started, or empty
    // when none came.
    std::string runStub(const std::string& program, const std::string& arguments,
                        bool boxOfTheLauncher = false) {
        stub.startCopy(program);
        if (!stub.start(start, arguments)) return "<did not start>";
        DWORD boxOwner = boxOfTheLauncher ? childProcess(stub.id(), "pndlaunch.exe") : stub.id();
        std::string box = dismissBox(boxOwner, "Pindora Installer: Error", 60);
        if (!stub.waitForEnd(120)) return "<did not end>";
        return box;
    }

    ScratchDirectory scratch;
    std::string start, temporary;
    ScopedVariable tmp, temp;
    LauncherProcess stub;
};

// The sample set packed by pndpack and signed as a release signs, started
// from the user's desktop with a quiet destination with blanks: the runtime
// found, the installer started in the unpacked set with the destination as
// one argument, the logs copied to the desktop, and afterwards nothing of
// the set left in the temporary directory.
TEST_F(PackedSet, PackedSignedAndStartedItInstallsAndLeavesNothingBehind) {
    std::string set = scratch.file("My Set");
    ASSERT_TRUE(laySampleSet(set));
    std::set<std::string> setBefore = directoryEntries(set);
    std::string packed = scratch.file("setup.exe");
    ASSERT_EQ(0, runAndWait(windowsPath(PND_PACK), "pndpack \"" + set + "\" " + packed, scratch.path()));
    std::string signLog = scratch.file("sign.log");
    ASSERT_EQ(0, runOnHost(scratch, "bash '" + hostPathOf(sourceFile("scripts/release.sh")) +
                                        "' --sign '" + hostPathOf(packed) + "' >'" +
                                        hostPathOf(signLog) + "' 2>&1"))
        << readFile(signLog);
    EXPECT_NE(std::string::npos, readFile(signLog).find("Signature verification: ok")) << readFile(signLog);

    pnd::testing::TestRegistry registry;
    std::string home = scratch.file("jre11");
    layJvmHome(home, "1.1.8");
    pnd::testing::registerCurrent(registry, pnd::testing::RuntimeKey, "1.1", home, "8");
    std::set<std::string> temporaryBefore = directoryEntries(temporary);

    stub.startCopy(packed);
    ASSERT_TRUE(stub.start(start, "-q \"C:\\Program Files\\Pindora Test\""));
    // Quiet mode: the stub shows no window either.
    bool shown = false;
    ASSERT_TRUE(waitUntil([&] {
        HWND dialog = statusDialogOf(stub.id());
        if (dialog && IsWindowVisible(dialog)) shown = true;
        return !stub.running();
    }, 180));
    EXPECT_FALSE(shown);
    EXPECT_EQ(0u, stub.exitCode()) << readFile(start + "\\unpack.log");

    std::vector<pnd::testing::FakeJvmStart> starts = pnd::testing::readFakeJvmStarts(home + "\\bin");
    ASSERT_EQ(1u, starts.size());
    EXPECT_EQ("javaw.exe -cp install.jar SampleInstaller -q \"C:\\Program Files\\Pindora Test\"",
              starts[0].commandLine);
    EXPECT_EQ("C:\\Program Files\\Pindora Test", starts[0].arguments.back());
    // The installer ran in a new directory of the temporary directory.
    std::string unpacked = starts[0].currentDirectory;
    EXPECT_EQ(0u, unpacked.find(temporary + "\\pnd")) << unpacked;
    EXPECT_EQ(0u, temporaryBefore.count(unpacked.substr(unpacked.rfind('\\') + 1)));

    EXPECT_TRUE(waitUntil([&] { return directoryEntries(temporary) == temporaryBefore; }, 60))
        << "left in the temporary directory: " << directoryEntries(temporary).size();
    EXPECT_EQ("the user's", readFile(temporary + "\\beside.txt"));
    EXPECT_EQ(setBefore, directoryEntries(set));
    // A run that went well leaves no log on the desktop, nor does the stub
    // or the clean-up.
    EXPECT_EQ(std::set<std::string>{}, directoryEntries(start)) << readFile(start + "\\unpack.log")
                                                       << readFile(start + "\\cleanup.log");
}

// A packed set on the desktop on a machine without a runtime: the
// launcher's error box, its logs copied beside setup.exe, and the unpacked
// set gone all the same.
TEST_F(PackedSet, AFailedRunLeavesItsLogsOnTheDesktopAndNothingElse) {
    std::string set = scratch.file("set");
    ASSERT_TRUE(laySampleSet(set));
    std::string packed = start + "\\setup.exe";
    ASSERT_EQ(0, runAndWait(windowsPath(PND_PACK), "pndpack " + set + " \"" + packed + "\"",
                            scratch.path()));
    pnd::testing::TestRegistry registry;  // and no runtime in it
    std::set<std::string> temporaryBefore = directoryEntries(temporary);

    std::string box = runStub(packed, "", true);
    EXPECT_EQ(errorBoxText(NoJvmMessage), box);
    EXPECT_EQ(1u, stub.exitCode());
    EXPECT_TRUE(waitUntil([&] { return directoryEntries(temporary) == temporaryBefore; }, 60));
    EXPECT_EQ((std::set<std::string>{"errors.log", "jinstall.log", "setup.exe"}),
              directoryEntries(start));
    EXPECT_NE(std::string::npos, readFile(start + "\\errors.log").find(NoJvmMessage));
}

// A set that takes noticeable time to unpack: the stub shows the launcher's
// status dialog with its wait text meanwhile, and hides it before the
// launcher runs. The test build's seam makes each of the three entries wait a
// second, whatever the speed of the machine, so the unpacking takes three
// times the half second after which the dialog shows.
TEST_F(PackedSet, AnUnpackingThatTakesTimeShowsTheWaitText) {
    std::string program = scratch.file("setup.exe");
    writeFile(program, packedFile(containerOf(scratch, {{"pndlaunch.exe", readFile(launcherPath())},
                                                        {"readme.txt", "readme"},
                                                        {"jre\\lib\\rt.jar", "classes"}})));
    pnd::testing::ScopedVariable slowEntries("PND_TEST_ENTRY_DELAY", "1000");
    stub.startCopy(program);
    ASSERT_TRUE(stub.start(start, ""));
    std::string waitText;
    bool hiddenAgain = false;
    waitUntil([&] {
        HWND dialog = statusDialogOf(stub.id());
        if (dialog && IsWindowVisible(dialog)) {
            // A read that meets the dialog's tear-down gives nothing.
            std::string text = controlText(dialog, 106);
            if (!text.empty()) waitText = text;
        } else if (!waitText.empty()) {
            hiddenAgain = true;
        }
        return hiddenAgain || !stub.running();
    }, 120);
    EXPECT_EQ(WaitText, waitText);
    EXPECT_TRUE(hiddenAgain);
    // The launcher found no control file: its own box ends the run.
    EXPECT_EQ(errorBoxText("Unable to open pnd.control"),
              dismissBox(childProcess(stub.id(), "pndlaunch.exe"), "Pindora Installer: Error"));
    EXPECT_TRUE(stub.waitForEnd(120));
}

// A killed run leaves its unpacked directory in the temporary directory: the
// next start of a stub removes it, but neither a directory whose stub still
// runs (it holds its mark open) nor one without the stub's mark.
TEST_F(PackedSet, TheNextStartRemovesWhatAKilledRunLeft) {
    std::string abandoned = temporary + "\\pnd0badc0de", running = temporary + "\\pnd0000beef",
                unmarked = temporary + "\\pnd12345678";
    for (const std::string& directory : {abandoned, running, unmarked}) {
        ASSERT_TRUE(makeDirectories(directory + "\\lib"));
        writeFile(directory + "\\lib\\install.jar", "unpacked");
    }
    writeFile(abandoned + "\\__pndset.mark", "00112233445566778899aabbccddeeff");
    writeFile(running + "\\__pndset.mark", "ffeeddccbbaa99887766554433221100");
    HANDLE held = CreateFileA((running + "\\__pndset.mark").c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    std::string program = scratch.file("setup.exe");
    writeFile(program, packedFile(containerOf(
                           scratch, {{"pndlaunch.exe", readFile(pnd::testing::standinPath("echoargs"))},
                                     {"readme.txt", "readme"}})));

    runStub(program, "");
    CloseHandle(held);

    EXPECT_FALSE(fileExistsOnDisk(abandoned));
    EXPECT_EQ("unpacked", readFile(running + "\\lib\\install.jar"));
    EXPECT_EQ("unpacked", readFile(unmarked + "\\lib\\install.jar"));
    EXPECT_EQ("the user's", readFile(temporary + "\\beside.txt"));
}

// ------------------------------------------------------------ bad input

struct BadInput {
    const char* name;
    const char* box;  // the start of the error box's text
};

const BadInput BadInputs[] = {
    {"Truncated", "The installation program "},
    {"Altered", "The installation program "},
    {"NameLeavingTheDirectory", "The installation set holds a file name that would leave its directory: ..\\outside.txt"},
    {"AbsoluteName", "The installation set holds a file name that would leave its directory: \\outside.txt"},
    {"NameWithADrive", "The installation set holds a file name that would leave its directory: C:\\outside.txt"},
    {"NameTheCodePageCannotSpell", "The installation set holds a file name that this computer's code page cannot spell"},
    {"DeviceCON", "The installation set holds a file name that Windows reserves for a device: CON"},
    {"DeviceNul", "The installation set holds a file name that Windows reserves for a device: NUL"},
    {"DeviceAuxWithExtension", "The installation set holds a file name that Windows reserves for a device: AUX.txt"},
    {"DeviceComInAFolder", "The installation set holds a file name that Windows reserves for a device: logs\\com1.log"},
    {"DeviceLpt", "The installation set holds a file name that Windows reserves for a device: LPT1"},
    {"TwoEntriesOfOneName", "The installation set holds two files of the name README.TXT."},
    {"AFileAndAFolder", "The installation set holds readme.txt\\part.txt both as a file and as a folder."},
    {"NameTooLong", "The installation set holds a file name too long for Windows: "},
    {"FullDisk", "The installation set could not be unpacked into "},
    {"UnwritableTemporaryDirectory", "No new directory can be made in the temporary directory "},
};

class PackedSetBadInput : public PackedSet, public ::testing::WithParamInterface<BadInput> {
protected:
    // A small set that the stub unpacks before it meets what is wrong.
    std::vector<SetEntry> setWith(const SetEntry& last) {
        return {{"pndlaunch.exe", readFile(launcherPath())}, {"readme.txt", "readme"}, last};
    }
    std::string fileFor(const std::string& name) {
        if (name == "Truncated") {
            std::string file = packedFile(containerOf(scratch, setWith({"data.bin", "data"})));
            return file.substr(0, file.size() - 100);
        }
        if (name == "Altered") {
            std::string file = packedFile(containerOf(scratch, setWith({"data.bin", "data"})));
            file[readFile(stubProgram()).size() + 100] ^= 0x20;
            return file;
        }
        if (name == "NameLeavingTheDirectory")
            return packedFile(containerOf(scratch, setWith({"..\\outside.txt", "out"})));
        if (name == "AbsoluteName")
            return packedFile(containerOf(scratch, setWith({"\\outside.txt", "out"})));
        if (name == "NameWithADrive")
            return packedFile(containerOf(scratch, setWith({"C:\\outside.txt", "out"})));
        const std::pair<const char*, const char*> named[] = {
            {"DeviceCON", "CON"},        {"DeviceNul", "NUL"},
            {"DeviceAuxWithExtension", "AUX.txt"}, {"DeviceComInAFolder", "logs\\com1.log"},
            {"DeviceLpt", "LPT1"},       {"TwoEntriesOfOneName", "README.TXT"},
            {"AFileAndAFolder", "readme.txt\\part.txt"}};
        for (const auto& entry : named)
            if (name == entry.first) return packedFile(containerOf(scratch, setWith({entry.second, "x"})));
        if (name == "NameTooLong")
            return packedFile(containerOf(scratch, setWith({std::string(230, 'n') + ".txt", "x"})));
        if (name == "NameTheCodePageCannotSpell")
            return packedFile(containerOf(scratch, setWith({"\xe4\xb8\xad.txt", "x"})));
        // A megabyte that does not compress, for a disk of 256 KiB.
        std::string noise(1 << 20, '\0');
        unsigned seed = 12345;
        for (char& c : noise) c = (char)((seed = seed * 1103515245u + 12345u) >> 16);
        return packedFile(containerOf(scratch, setWith({"big.bin", noise})));
    }
};

TEST_P(PackedSetBadInput, EndsWithABoxAndNothingUnpackedStays) {
    const BadInput& c = GetParam();
    // On the desktop, where unpack.log then goes.
    std::string program = start + "\\setup.exe";
    writeFile(program, fileFor(c.name));
    std::string tiny = scratch.file("tiny");
    std::unique_ptr<ScopedVariable> tinyTmp, tinyTemp;
    if (std::string(c.name) == "FullDisk") {
        makeDirectories(tiny);
        if (runOnHost(scratch, "mount -t tmpfs -o size=256k tmpfs '" + hostPathOf(tiny) + "'") != 0)
            GTEST_SKIP() << "no small file system can be mounted here";
        tinyTmp.reset(new ScopedVariable("TMP", tiny));
        tinyTemp.reset(new ScopedVariable("TEMP", tiny));
    }
    if (std::string(c.name) == "UnwritableTemporaryDirectory") {
        tinyTmp.reset(new ScopedVariable("TMP", scratch.file("no such directory")));
        tinyTemp.reset(new ScopedVariable("TEMP", scratch.file("no such directory")));
    }
    std::set<std::string> before = directoryEntries(temporary);

    std::string box = runStub(program, "");
    std::set<std::string> tinyAfter = directoryEntries(tiny);
    if (std::string(c.name) == "FullDisk") runOnHost(scratch, "umount '" + hostPathOf(tiny) + "'");

    EXPECT_EQ(0u, box.find(c.box)) << box;
    EXPECT_EQ(1u, stub.exitCode());
    EXPECT_EQ(before, directoryEntries(temporary));
    EXPECT_TRUE(tinyAfter.empty()) << *tinyAfter.begin();
    EXPECT_EQ("the user's", readFile(temporary + "\\beside.txt"));
    EXPECT_FALSE(fileExistsOnDisk("C:\\outside.txt"));
    // The log line says what the box said, after its time stamp.
    std::string log = readFile(start + "\\unpack.log");
    EXPECT_NE(std::string::npos, log.find(box.substr(0, box.find('\n')))) << log;
}

INSTANTIATE_TEST_SUITE_P(Cases, PackedSetBadInput, ::testing::ValuesIn(BadInputs),
                         [](const ::testing::TestParamInfo<BadInput>& info) { return info.param.name; });

// ------------------------------------------------------------ a vendor's brand

bool readFromString(void* file, uint32_t offset, void* out, uint32_t size) {
    const std::string& bytes = *static_cast<const std::string*>(file);
    if (offset > bytes.size() || size > bytes.size() - offset) return false;
    memcpy(out, bytes.data() + offset, size);
    return true;
}

// One text of the version resource's U.S. English table, read as Explorer
// reads it; "<none>" when it has none.
std::string versionText(const std::string& version, const char* name) {
    char* value = nullptr;
    UINT length = 0;
    std::string path = std::string("\\StringFileInfo\\040904B0\\") + name;
    if (!VerQueryValueA(version.data(), path.c_str(), (void**)&value, &length)) return "<none>";
    return std::string(value, length && !value[length - 1] ? length - 1 : length);
}

// The pixel at x, y of the program's first icon, as ExtractIcon gives it
// (0xRRGGBB); -1 when it has none.
long iconPixel(const std::string& program, int x, int y) {
    HICON icon = ExtractIconA(GetModuleHandleA(nullptr), program.c_str(), 0);
    if (!icon || icon == (HICON)1) return -1;
    ICONINFO info = {};
    long pixel = -1;
    if (GetIconInfo(icon, &info) && info.hbmColor) {
        BITMAPINFO bitmap = {};
        bitmap.bmiHeader.biSize = sizeof bitmap.bmiHeader;
        bitmap.bmiHeader.biWidth = 32;
        bitmap.bmiHeader.biHeight = -32;  // top down
        bitmap.bmiHeader.biPlanes = 1;
        bitmap.bmiHeader.biBitCount = 32;
        bitmap.bmiHeader.biCompression = BI_RGB;
        std::vector<DWORD> pixels(32 * 32);
        HDC screen = GetDC(nullptr);
        if (GetDIBits(screen, info.hbmColor, 0, 32, pixels.data(), &bitmap, DIB_RGB_COLORS) == 32)
            pixel = (long)(pixels[y * 32 + x] & 0xFFFFFF);
        ReleaseDC(nullptr, screen);
    }
    if (info.hbmColor) DeleteObject(info.hbmColor);
    if (info.hbmMask) DeleteObject(info.hbmMask);
    DestroyIcon(icon);
    return pixel;
}

bool closeTo(long pixel, long colour) {
    for (int shift = 0; shift < 24; shift += 8)
        if (labs(((pixel >> shift) & 0xFF) - ((colour >> shift) & 0xFF)) > 0x30) return false;
    return true;
}

// The sample set packed by the Windows pndpack with a vendor's name, version,
// company and icon, then signed with pndsign: Windows' own calls read the
// vendor's version resource and icon from the packed file, its signature
// verifies, the stub keeps its own dialog icon, and the file still unpacks
// and starts the installer.
TEST_F(PackedSet, ABrandedPackShowsTheVendorsVersionAndIconAndItsSignatureVerifies) {
    std::string set = scratch.file("set");
    ASSERT_TRUE(laySampleSet(set));
    std::string packed = scratch.file("setup.exe");
    std::string icon = sourceFile("tests/e2e/fixtures/vendor.ico");
    const std::string branding = "--product-name \"Acme Furniture\" --product-version 2.1.0.7 "
                                 "--company \"Acme Inc.\" --icon ";
    ASSERT_EQ(0, runAndWait(windowsPath(PND_PACK), "pndpack " + branding + icon + " " + set + " " + packed,
                            scratch.path()));
    // The host's pndpack brands the same stub into the same bytes (the cabinets
    // after it are each platform's own).
    std::string hostPacked = scratch.file("host\\setup.exe");
    makeDirectories(scratch.file("host"));
    std::string programs = stubProgram().substr(0, stubProgram().rfind('\\'));
    std::string hostLog = scratch.file("host-pack.log");
    // The host's shell line stands in double quotes: the texts in single ones.
    const std::string hostBranding = "--product-name 'Acme Furniture' --product-version 2.1.0.7 "
                                     "--company 'Acme Inc.' --icon ";
    ASSERT_EQ(0, runOnHost(scratch, "'" + hostPathOf(sourceFile("build/host/programs/pndpack")) +
                                        "' --programs '" + hostPathOf(programs) + "' " + hostBranding + "'" +
                                        hostPathOf(icon) + "' '" + hostPathOf(set) + "' '" +
                                        hostPathOf(hostPacked) + "' >'" + hostPathOf(hostLog) + "' 2>&1"))
        << readFile(hostLog);
    std::string windowsBytes = readFile(packed), hostBytes = readFile(hostPacked);
    pnd::SetPayload windowsPayload, hostPayload;
    ASSERT_TRUE(pnd::locateSetPayload(readFromString, &windowsBytes, (uint32_t)windowsBytes.size(),
                                      &windowsPayload));
    ASSERT_TRUE(pnd::locateSetPayload(readFromString, &hostBytes, (uint32_t)hostBytes.size(),
                                      &hostPayload));
    EXPECT_EQ(windowsPayload.offset, hostPayload.offset);
    EXPECT_TRUE(windowsBytes.compare(0, windowsPayload.offset, hostBytes, 0, hostPayload.offset) == 0)
        << "the branded stubs differ";
    std::string signLog = scratch.file("sign.log");
    std::string keys = hostPathOf(scratch.file("keys"));
    ASSERT_EQ(0, runOnHost(scratch,
                           "mkdir -p '" + keys + "' && openssl req -x509 -newkey rsa:2048 -nodes -days 2 "
                           "-subj /CN=Acme -addext extendedKeyUsage=codeSigning -keyout '" + keys +
                           "/key.pem' -out '" + keys + "/cert.pem' >/dev/null 2>&1 && bash '" +
                           hostPathOf(sourceFile("scripts/pndsign")) + "' --cert '" + keys +
                           "/cert.pem' --key '" + keys + "/key.pem' --ca '" + keys +
                           "/cert.pem' --name 'Acme Furniture' --url https://acme.example/ '" +
                           hostPathOf(packed) + "' >'" + hostPathOf(signLog) + "' 2>&1"))
        << readFile(signLog);
    EXPECT_NE(std::string::npos, readFile(signLog).find("Signature verification: ok")) << readFile(signLog);

    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeA(packed.c_str(), &ignored);
    ASSERT_NE(0u, size);
    std::string version(size, '\0');
    ASSERT_TRUE(GetFileVersionInfoA(packed.c_str(), 0, size, &version[0]));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT fixedLength = 0;
    ASSERT_TRUE(VerQueryValueA(version.data(), "\\", (void**)&fixed, &fixedLength));
    EXPECT_EQ(0x00020001u, fixed->dwFileVersionMS);
    EXPECT_EQ(0x00000007u, fixed->dwFileVersionLS);
    EXPECT_EQ(0x00020001u, fixed->dwProductVersionMS);
    EXPECT_EQ("Acme Furniture", versionText(version, "ProductName"));
    EXPECT_EQ("Acme Furniture", versionText(version, "FileDescription"));
    EXPECT_EQ("2.1.0.7", versionText(version, "ProductVersion"));
    EXPECT_EQ("2.1.0.7", versionText(version, "FileVersion"));
    EXPECT_EQ("Acme Inc.", versionText(version, "CompanyName"));
    EXPECT_EQ("setup.exe", versionText(version, "OriginalFilename"));
    EXPECT_EQ("<none>", versionText(version, "LegalCopyright"));

    // The icon: the vendor's yellow disc on blue, not the stub's own.
    EXPECT_TRUE(closeTo(iconPixel(packed, 16, 16), 0xFFFF00)) << std::hex << iconPixel(packed, 16, 16);
    EXPECT_TRUE(closeTo(iconPixel(packed, 1, 1), 0x1060C0)) << std::hex << iconPixel(packed, 1, 1);
    EXPECT_FALSE(closeTo(iconPixel(stubProgram(), 16, 16), 0xFFFF00));
    // The status dialog's icon is still the stub's.
    HMODULE module = LoadLibraryExA(packed.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(nullptr, module);
    EXPECT_NE(nullptr, FindResourceA(module, MAKEINTRESOURCEA(102), RT_GROUP_ICON));
    EXPECT_NE(nullptr, FindResourceA(module, "STATUSDIALOG", RT_DIALOG));
    FreeLibrary(module);

    // And the branded, signed file still unpacks and installs.
    pnd::testing::TestRegistry registry;
    std::string home = scratch.file("jre11");
    layJvmHome(home, "1.1.8");
    pnd::testing::registerCurrent(registry, pnd::testing::RuntimeKey, "1.1", home, "8");
    stub.startCopy(packed);
    ASSERT_TRUE(stub.start(start, "-q C:\\Acme"));
    ASSERT_TRUE(waitUntil([&] { return !stub.running(); }, 180));
    EXPECT_EQ(0u, stub.exitCode()) << readFile(start + "\\unpack.log");
    std::vector<pnd::testing::FakeJvmStart> starts = pnd::testing::readFakeJvmStarts(home + "\\bin");
    ASSERT_EQ(1u, starts.size());
    EXPECT_EQ("javaw.exe -cp install.jar SampleInstaller -q C:\\Acme", starts[0].commandLine);
}

}  // namespace
