// Box watcher: waits for a top-level message box with a given caption, writes
// what it shows to a file and presses OK, as a user in front of it would.
//
//   boxwatch <caption> <output file> [timeout seconds, default 60] [process id]
//
// With a process id only that process's boxes count, so that tests running
// side by side never take each other's boxes.
// The output file holds, as raw bytes:
//   caption=<caption>\n
//   topmost=<0|1>\n            system-modal boxes stay above all windows
//   icon=<0|1>\n               whether the box shows an icon
//   owner=<0|1>\n
//   text=<the box's text, up to the end of the file>
// It is written before OK is pressed, so it is complete once the box is gone.
// Exit status: 0 when a box was found, recorded and dismissed; 1 on a timeout
// or a bad command line; 2 when the box did not go away.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct Search {
    const char* caption;
    DWORD processId;  // 0: any process
    HWND found;
};

// Only a visible box: while a box is being built its text is not set yet.
BOOL CALLBACK findBox(HWND window, LPARAM parameter) {
    Search* search = reinterpret_cast<Search*>(parameter);
    char className[64];
    char caption[512];
    if (!GetClassNameA(window, className, sizeof className) || strcmp(className, "#32770") != 0)
        return TRUE;
    if (GetWindowTextA(window, caption, sizeof caption) < 0 || strcmp(caption, search->caption) != 0)
        return TRUE;
    if (!IsWindowVisible(window)) return TRUE;
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (search->processId && owner != search->processId) return TRUE;
    search->found = window;
    return FALSE;
}

std::string windowText(HWND window) {
    int length = GetWindowTextLengthA(window);
    if (length <= 0) return "";
    std::string text(static_cast<size_t>(length) + 1, '\0');
    int got = GetWindowTextA(window, &text[0], length + 1);
    text.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return text;
}

struct StaticTexts {
    std::string text;
};

BOOL CALLBACK collectStatic(HWND child, LPARAM parameter) {
    StaticTexts* texts = reinterpret_cast<StaticTexts*>(parameter);
    char className[64];
    if (GetClassNameA(child, className, sizeof className) && _stricmp(className, "Static") == 0) {
        std::string text = windowText(child);
        if (!text.empty() && texts->text.empty()) texts->text = text;
    }
    return TRUE;
}

// The message text is the static control with the id 0xFFFF in the boxes of
// Windows and Wine alike; any other static with text stands in otherwise.
std::string boxText(HWND box) {
    HWND label = GetDlgItem(box, 0xFFFF);
    if (label) return windowText(label);
    StaticTexts texts;
    EnumChildWindows(box, collectStatic, reinterpret_cast<LPARAM>(&texts));
    return texts.text;
}

BOOL CALLBACK findIcon(HWND child, LPARAM parameter) {
    bool* found = reinterpret_cast<bool*>(parameter);
    char className[64];
    if (GetClassNameA(child, className, sizeof className) && _stricmp(className, "Static") == 0 &&
        (GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON &&
        SendMessageA(child, STM_GETICON, 0, 0) != 0) {
        *found = true;
        return FALSE;
    }
    return TRUE;
}

// Which icon it is cannot be told from outside: icon handles belong to the
// process that loaded them.
bool hasIcon(HWND box) {
    bool found = false;
    EnumChildWindows(box, findIcon, reinterpret_cast<LPARAM>(&found));
    return found;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    if (__argc < 3) return 1;
    const char* caption = __argv[1];
    const char* outputPath = __argv[2];
    int timeoutSeconds = __argc > 3 ? atoi(__argv[3]) : 60;
    if (timeoutSeconds <= 0) timeoutSeconds = 60;
    DWORD processId = __argc > 4 ? strtoul(__argv[4], NULL, 10) : 0;

    DWORD start = GetTickCount();
    Search search = {caption, processId, NULL};
    while (true) {
        EnumWindows(findBox, reinterpret_cast<LPARAM>(&search));
        if (search.found) break;
        if (GetTickCount() - start > static_cast<DWORD>(timeoutSeconds) * 1000) return 1;
        Sleep(50);
    }
    HWND box = search.found;

    std::string record;
    record += "caption=" + windowText(box) + "\n";
    LONG exStyle = GetWindowLongA(box, GWL_EXSTYLE);
    record += std::string("topmost=") + ((exStyle & WS_EX_TOPMOST) ? "1" : "0") + "\n";
    record += std::string("icon=") + (hasIcon(box) ? "1" : "0") + "\n";
    record += std::string("owner=") + (GetWindow(box, GW_OWNER) ? "1" : "0") + "\n";
    record += "text=" + boxText(box);

    // Written under a temporary name and renamed, so a reader never sees half.
    std::string temporary = std::string(outputPath) + ".part";
    FILE* out = fopen(temporary.c_str(), "wb");
    if (!out) return 1;
    fwrite(record.data(), 1, record.size(), out);
    fclose(out);
    DeleteFileA(outputPath);
    if (!MoveFileA(temporary.c_str(), outputPath)) return 1;

    // WM_COMMAND IDOK is what the OK button sends; it needs no focus, unlike
    // a simulated click.
    HWND ok = GetDlgItem(box, IDOK);
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(ok));
    DWORD pressed = GetTickCount();
    while (IsWindow(box)) {
        if (GetTickCount() - pressed > 10000) return 2;
        Sleep(20);
    }
    return 0;
}
