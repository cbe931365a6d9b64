// The launcher for a Polish user on a Windows whose ANSI code page is the
// Western one (1252), under Wine: the user's locale says Polish, which none
// of the older probes' texts names in a form they know, and the Polish texts
// (Windows-1250 bytes) read right in the status dialog and the error box,
// through the wide-character calls. Wine takes the user's locale from the
// C library's LC_MESSAGES and the ANSI code page from LC_CTYPE, so the
// launcher is started through the host's wine with those set, on the
// tests' own wineserver and display.
#include <gtest/gtest.h>
#include <windows.h>
#include <tlhelp32.h>

#include <string>

#include "e2e/Harness.h"
#include "support/Scratch.h"
#include "support/TestRegistry.h"

namespace {

using namespace pnd::e2e;
using namespace pnd::testing;

const wchar_t PolishWaitText[] =
    L"\rInicjalizacja Pindora Installer Wizard\r\rProsz\u0119 czeka\u0107...";
const wchar_t PolishHint[] =
    L"\n\nW celu uzyskania dok\u0142adnej informacji o b\u0142\u0119dach prosz\u0119 "
    L"przejrze\u0107 pliki errors.log i jinstall.log files.";

DWORD processNamed(const char* name) {
    DWORD found = 0;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more && !found;
         more = Process32Next(snapshot, &entry))
        if (_stricmp(entry.szExeFile, name) == 0) found = entry.th32ProcessID;
    CloseHandle(snapshot);
    return found;
}

std::string utf8(const std::wstring& text) {
    char out[4096] = "";
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out, sizeof out, nullptr, nullptr);
    return out;
}

std::wstring wideText(HWND window, int control) {
    wchar_t text[2048] = L"";
    GetDlgItemTextW(window, control, text, 2048);
    return text;
}

// The user's international settings as Windows writes them for a Polish
// user, and back as they were when the case ends.
class PolishSettings {
public:
    PolishSettings() {
        RegCreateKeyExA(HKEY_CURRENT_USER, Key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_,
                        nullptr);
        for (Value& value : values_) {
            DWORD size = sizeof value.before;
            value.had = RegQueryValueExA(key_, value.name, nullptr, nullptr,
                                         (BYTE*)value.before, &size) == ERROR_SUCCESS;
            set(value.name, value.polish);
        }
    }
    ~PolishSettings() {
        for (Value& value : values_) {
            if (value.had)
                set(value.name, value.before);
            else
                RegDeleteValueA(key_, value.name);
        }
        RegCloseKey(key_);
    }

private:
    struct Value {
        const char* name;
        const char* polish;
        char before[256];
        bool had;
    };
    void set(const char* name, const char* data) {
        RegSetValueExA(key_, name, 0, REG_SZ, (const BYTE*)data, (DWORD)strlen(data) + 1);
    }
    static constexpr const char* Key = "Control Panel\\International";
    HKEY key_ = nullptr;
    Value values_[3] = {{"Locale", "00000415", "", false},
                        {"LocaleName", "pl-PL", "", false},
                        {"sCountry", "Polska", "", false}};
};

TEST(LocalizedTexts, APolishUserOnAWesternCodePageReadsPolish) {
    ScratchDirectory scratch;
    TestRegistry registry;  // and no runtime in it: the run ends with the error box
    std::string locales = scratch.file("locales");
    makeDirectories(locales);
    std::string status = scratch.file("status.txt");
    ASSERT_TRUE(startOnHost("localedef -i pl_PL -f UTF-8 '" + hostPathOf(locales) +
                                "/pl_PL.UTF-8' >/dev/null 2>&1",
                            status));
    if (hostStatus(status) != 0) GTEST_SKIP() << "no Polish locale can be made here (package locales)";

    std::string set = scratch.file("set");
    ASSERT_TRUE(laySampleSet(set));
    writeFile(set + "\\locale.log", "");
    PolishSettings polish;
    // LOCPATH is a list separated by colons: the real path, not the one
    // through the prefix's c: link.
    ASSERT_TRUE(startOnHost("cd '" + hostPathOf(set) +
                                "' && env -u LC_ALL LANG=C.UTF-8 LC_CTYPE=C.UTF-8 "
                                "LC_MESSAGES=pl_PL.UTF-8 LOCPATH=$(cd '" + hostPathOf(locales) +
                                "' && pwd -P) wine '" + hostPathOf(launcherPath()) + "' >/dev/null 2>&1",
                            status));
    DWORD launcher = 0;
    ASSERT_TRUE(waitUntil([&] { return (launcher = processNamed("pndlaunch.exe")) != 0; }, 60));

    std::wstring waitText;
    HWND box = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        HWND dialog = statusDialogOf(launcher);
        if (dialog && waitText.empty()) waitText = wideText(dialog, 106);
        box = messageBoxOf(launcher, "Pindora Installer: Error");
        return box != nullptr;
    }, 120));
    std::wstring boxText = wideText(box, 0xFFFF);
    pressOk(box);
    EXPECT_EQ(1, hostStatus(status));

    EXPECT_TRUE(waitText == PolishWaitText) << utf8(waitText) << readFile(set + "\\locale.log");
    std::wstring expectedBox =
        std::wstring(L"The correct version of the JRE was not found on your system.") + PolishHint;
    EXPECT_TRUE(boxText == expectedBox) << utf8(boxText);
}

}  // namespace
