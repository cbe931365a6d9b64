// The launcher's version as Windows shows it in the file's properties: the
// version resource read through the system's own version API, and the
// manifest's assembly identity, both the project's one version.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/Harness.h"

using namespace pnd::e2e;

namespace {

// SetUp loads the launcher's whole version block afresh for each test. VerQueryValueA hands back
// pointers into that buffer, so `info` must keep its size and contents while a test uses them.
class LauncherVersion : public ::testing::Test {
protected:
    void SetUp() override {
        std::string path = launcherPath();
        DWORD ignored = 0;
        // A size of 0 means failure, and the fatal assertion then keeps the test body from running
        // on an empty buffer.
        DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
        ASSERT_NE(0u, size) << "no version resource, error " << GetLastError();
        info.resize(size);
        ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, info.data()));
    }
    // A text of the U.S. English, Unicode string table; "" when missing.
    std::string text(const std::string& name) {
        std::string query = "\\StringFileInfo\\040904B0\\" + name;
        char* value = nullptr;
        UINT length = 0;
        if (!VerQueryValueA(info.data(), query.c_str(), (void**)&value, &length) || !value)
            return "";
        // The value lies inside `info`; strnlen drops the terminating null that `length` counts
        // and never reads past the value.
        return std::string(value, strnlen(value, length));
    }

    std::vector<char> info;
};

TEST_F(LauncherVersion, FileAndProductVersionAreTheProjectVersion) {
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\", (void**)&fixed, &length));
    ASSERT_EQ(VS_FFI_SIGNATURE, fixed->dwSignature);
    unsigned major = 0, minor = 0, patch = 0;
    ASSERT_EQ(3, sscanf(PND_PROJECT_VERSION, "%u.%u.%u", &major, &minor, &patch));
    // Each half holds two 16-bit parts: 2.5.1 gives 0x00020005 here and 0x00010000 in the low
    // half, whose last part stays 0.
    EXPECT_EQ((major << 16) | minor, fixed->dwFileVersionMS);
    EXPECT_EQ(patch << 16, fixed->dwFileVersionLS);
    EXPECT_EQ(fixed->dwFileVersionMS, fixed->dwProductVersionMS);
    EXPECT_EQ(fixed->dwFileVersionLS, fixed->dwProductVersionLS);
    EXPECT_EQ((DWORD)VFT_APP, fixed->dwFileType);
    // No build time in the file: two builds give the same bytes.
    EXPECT_EQ(0u, fixed->dwFileDateMS);
    EXPECT_EQ(0u, fixed->dwFileDateLS);

    EXPECT_EQ(PND_PROJECT_VERSION, text("FileVersion"));
    EXPECT_EQ(PND_PROJECT_VERSION, text("ProductVersion"));
    EXPECT_EQ("Pindora Installer", text("ProductName"));
    EXPECT_EQ("Pindora Installer launcher", text("FileDescription"));
    EXPECT_EQ("pndlaunch.exe", text("OriginalFilename"));
    // Position 0 means the text starts with this prefix; a missing string gives npos and fails.
    EXPECT_EQ(0u, text("LegalCopyright").find("Copyright (C) ")) << text("LegalCopyright");
}

TEST(LauncherManifest, IdentityCarriesTheProjectVersion) {
    // Mapped as data, the launcher's resources can be read without running its code or loading its
    // imports.
    HMODULE image = LoadLibraryExA(launcherPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(nullptr, image);
    // Type 24 is RT_MANIFEST, and 1 is the ID of a program's own manifest.
    HRSRC found = FindResourceA(image, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));
    ASSERT_NE(nullptr, found);
    const char* bytes = static_cast<const char*>(LockResource(LoadResource(image, found)));
    ASSERT_NE(nullptr, bytes);
    // Resource bytes carry no terminating null, so the size is passed, and they are copied before
    // FreeLibrary unmaps them.
    std::string manifest(bytes, SizeofResource(image, found));
    FreeLibrary(image);
    // An assembly identity takes four parts, so 2.5.1 is looked for as 2.5.1.0.
    EXPECT_NE(std::string::npos,
              manifest.find("name=\"Pindora.Installer.Launcher\" version=\"" +
                            std::string(PND_PROJECT_VERSION) + ".0\""))
        << manifest;
}

}  // namespace
