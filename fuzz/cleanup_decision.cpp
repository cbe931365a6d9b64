// cleanup.exe's decision: its command line, the start directory handed on,
// the directory's contents and the marks, as any of them may come. A whole
// tree is removable only for the stub's own directory with its own secret;
// removing a set's own files leaves everything beside the set and every
// other file than the set's own.
#include <strings.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "FuzzSupport.h"
#include "cleanup/Cleanup.h"
#include "cleanup/OwnFiles.h"
#include "cleanup/SetMark.h"

namespace fs = std::filesystem;

namespace {

const char SetName[] = "pnd0000abcd";
const char Secret[] = "0123456789abcdef0123456789abcdef";

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

void writeText(const fs::path& path, const std::string& text) {
    FILE* file = fopen(path.c_str(), "wb");
    if (!file) return;
    fwrite(text.data(), 1, text.size(), file);
    fclose(file);
}

// Lays the set's entries: one name a line, a trailing slash for a directory.
void layEntries(const fs::path& set, const std::string& entries) {
    size_t begin = 0;
    while (begin < entries.size()) {
        size_t end = entries.find('\n', begin);
        if (end == std::string::npos) end = entries.size();
        std::string name = entries.substr(begin, end - begin);
        begin = end + 1;
        if (name.empty() || name.size() > 100 || name.find("..") != std::string::npos ||
            name[0] == '/')
            continue;
        std::error_code ignored;
        fs::path path = set / (name.back() == '/' ? name.substr(0, name.size() - 1) : name);
        fs::create_directories(path.parent_path(), ignored);
        if (name.back() == '/') fs::create_directory(path, ignored);
        else writeText(path, "set");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path& scratch = pnd::fuzzing::memoryScratch();
    std::error_code ignored;
    fs::current_path(scratch);
    fs::remove_all(scratch / "C:" / "Temp" / SetName, ignored);
    pnd::fuzzing::Fields<6> input(data, size);
    // The host reads "C:\x" as the relative path C:/x: the scratch directory
    // is drive C.
    fs::path temporary = scratch / "C:" / "Temp", set = temporary / SetName;
    fs::path profile = scratch / "C:" / "Users" / "Ann";
    fs::create_directories(set);
    fs::create_directories(profile / "Downloads");
    writeText(profile / "Downloads" / "photo.jpg", "the user's");
    writeText(temporary / "other.txt", "another program's");
    setenv("TMPDIR", "C:\\Temp", 1);
    setenv("HOME", "C:\\Users\\Ann", 1);
    layEntries(set, input[3]);
    writeText(set / pnd::SetMarkName, replaced(input[4], "<secret>", Secret));
    fs::create_directories(set / "META-INF");
    writeText(set / "META-INF" / "MANIFEST.MF", input[5]);

    pnd::platform::EntryIdentity identity;
    if (!pnd::platform::entryIdentity("C:\\Temp\\pnd0000abcd", &identity)) abort();
    char idText[64];
    snprintf(idText, sizeof idText, "%lx %llx", identity.volume, identity.index);
    std::string mark = replaced(replaced(input[2], "<secret>", Secret), "<id>", idText);
    setenv(pnd::SetMarkVariable, mark.c_str(), 1);

    pnd::PathText given;
    pnd::directoryArgument(replaced(input[0], "<set>", "C:\\Temp\\pnd0000abcd").c_str(), given);
    pnd::CleanupDecision decision = pnd::decideCleanup(given.c_str(), input[1]);
    pnd::endCleanupDecision();
    if (decision.scope == pnd::WholeTree) {
        // Only the stub's directory, handed its own secret and identity.
        pnd::platform::EntryIdentity judged;
        pnd::SetMark parsed;
        std::string content = replaced(input[4], "<secret>", Secret);
        if (getenv("PND_FUZZ_SAY")) fprintf(stderr, "whole tree of %s\n", given.c_str());
        if (!pnd::platform::entryIdentity(given.c_str(), &judged) ||
            !pnd::platform::sameIdentity(judged, identity) || !pnd::parseSetMark(mark.c_str(), parsed) ||
            !pnd::platform::sameIdentity(parsed.identity, identity) || content.size() != 32 ||
            strncasecmp(content.c_str(), parsed.secret, 32) != 0)
            abort();
    }

    // The set's own files go; nothing beside the set, nor anything else.
    pnd::platform::EntryKind kind;
    pnd::platform::HeldDirectory* held = pnd::platform::holdDirectory("C:\\Temp\\pnd0000abcd", &kind);
    if (!held) abort();
    pnd::CleanupLog log("C:\\Temp");
    pnd::removeOwnFiles(held, "C:\\Temp\\pnd0000abcd", log);
    if (!fs::exists(profile / "Downloads" / "photo.jpg") || !fs::exists(temporary / "other.txt"))
        abort();
    for (const auto& entry : fs::directory_iterator(set, ignored)) {
        std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && pnd::isLauncherFileName(name.c_str())) abort();
    }
    return 0;
}
