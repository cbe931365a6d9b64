/*
 * Gives a test a registry without the listed Java keys, on Windows in the registry itself and
 * elsewhere in a REGEDIT4 text file named by PND_HOST_REGISTRY. On Windows the constructor takes a
 * named mutex and then deletes the keys, and the destructor deletes them again before it releases
 * the mutex, so that test processes take turns. On the host each object has its own file; a write
 * loads it into a map, changes the map and writes the file back whole. Host keys and value names
 * are lowered on the way in, so lookups ignore case.
 */
#include "support/TestRegistry.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>

#include "support/Scratch.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace fs = std::filesystem;

namespace pnd {
namespace testing {

namespace {

const char* rootName(Hive hive) {
    switch (hive) {
        case Hive::LocalMachine: return "HKEY_LOCAL_MACHINE";
        case Hive::CurrentUser: return "HKEY_CURRENT_USER";
        case Hive::ClassesRoot: return "HKEY_CLASSES_ROOT";
    }
    return "";
}

#ifdef _WIN32

HKEY rootKey(Hive hive) {
    switch (hive) {
        case Hive::LocalMachine: return HKEY_LOCAL_MACHINE;
        case Hive::CurrentUser: return HKEY_CURRENT_USER;
        case Hive::ClassesRoot: return HKEY_CLASSES_ROOT;
    }
    return HKEY_CURRENT_USER;
}

// Works depth first, because RegDeleteKeyA refuses a key that still has subkeys. A key that does
// not exist is passed over: the open fails and the final delete has no effect.
void deleteTree(HKEY root, const std::string& path) {
    HKEY key;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
        char name[512];
        for (;;) {
            // Set anew in each round, since the call overwrites it with the length of the name it
            // found. The index stays 0 because each deletion moves the next child to the front.
            DWORD length = sizeof name;
            if (RegEnumKeyExA(key, 0, name, &length, NULL, NULL, NULL, NULL) != ERROR_SUCCESS)
                break;
            std::string child = path + "\\" + name;
            deleteTree(root, child);
            // A child that would not go away would make this loop endless.
            HKEY check;
            if (RegOpenKeyExA(root, child.c_str(), 0, KEY_READ, &check) == ERROR_SUCCESS) {
                RegCloseKey(check);
                break;
            }
        }
        RegCloseKey(key);
    }
    RegDeleteKeyA(root, path.c_str());
}

// Every key that the lookup and the registration read or write.
void removeJvmKeys() {
    deleteTree(HKEY_LOCAL_MACHINE, "SOFTWARE\\JavaSoft");
    deleteTree(HKEY_LOCAL_MACHINE, "SOFTWARE\\Netscape");
    deleteTree(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Code Store Database");
    deleteTree(HKEY_CLASSES_ROOT, "CLSID\\{8AD9C840-044E-11D1-B3E9-00805F499D93}");
    deleteTree(HKEY_CLASSES_ROOT, "JavaSoft.JavaBeansBridge");
    deleteTree(HKEY_CLASSES_ROOT, "JavaSoft.JavaBeansBridge.1");
    deleteTree(HKEY_CURRENT_USER, "Software\\JavaSoft");
    // Where today's runtimes register, in both hives and both views (the
    // 32-bit one through Wow6432Node, as a 64-bit process sees it).
    const char* const runtimeRoots[] = {"JavaSoft", "Eclipse Adoptium", "Eclipse Foundation",
                                        "AdoptOpenJDK", "Microsoft\\JDK", "Azul Systems",
                                        "Amazon Corretto", "BellSoft", "Semeru", "SapMachine"};
    // Two hives, ten roots and two views make 40 calls; keys that are absent or already deleted
    // above cost nothing.
    for (HKEY hive : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER})
        for (const char* root : runtimeRoots)
            for (const char* view : {"SOFTWARE\\", "SOFTWARE\\Wow6432Node\\"})
                deleteTree(hive, std::string(view) + root);
}

#else

// The host registry file as keys (lower case, with the root) and values
// (lower-case names, their data as the file writes it), as the host layer
// compares them.
typedef std::map<std::string, std::map<std::string, std::string>> Model;

// Reads a quoted string at `at` and leaves `at` behind the closing quote. For "C:\\x"=1 it gives
// C:\x and stops at index 7, the equals sign. Without an opening quote it returns "" and leaves
// `at` alone.
std::string unquote(const std::string& text, size_t& at) {
    std::string out;
    if (at >= text.size() || text[at] != '"') return out;
    for (++at; at < text.size() && text[at] != '"'; ++at) {
        if (text[at] == '\\' && at + 1 < text.size()) ++at;
        out += text[at];
    }
    // If the closing quote is missing, this puts `at` past the end, and readModel then rejects the
    // line.
    ++at;
    return out;
}

// The inverse of unquote: backslashes and quotes each get a backslash in front, so C:\x is written
// as "C:\\x".
std::string quote(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out + "\"";
}

Model readModel(const std::string& file) {
    Model model;
    std::string text = readFile(file);
    std::string key;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        if (line[0] == '[') {
            // For "[A\B]" the bracket is at index 4, so the three characters from index 1 on are
            // the key, stored as a\b.
            key = lower(line.substr(1, line.find(']') - 1));
            // The bare index creates the entry, so a key without values survives a read and a
            // rewrite.
            model[key];
            continue;
        }
        std::string name;
        size_t at = 0;
        if (line[0] == '@') {
            // The sign @ stands for the key's default value, which the model holds under an empty
            // name.
            at = 1;
        } else if (line[0] == '"') {
            name = unquote(line, at);
        } else {
            // The REGEDIT4 header ends up here and is dropped; writeModel puts it back.
            continue;
        }
        if (at >= line.size() || line[at] != '=') continue;
        ++at;
        // The data stays as the file spells it, so rewriting the file does not change values of
        // other types. A repeated name keeps its last data.
        model[key][lower(name)] = line.substr(at);
    }
    return model;
}

// Keys and names come out in the map's sorted order and in lower case, not as a caller first
// spelled them.
void writeModel(const std::string& file, const Model& model) {
    std::string text = "REGEDIT4\n";
    for (const auto& key : model) {
        text += "\n[" + key.first + "]\n";
        for (const auto& value : key.second)
            text += (value.first.empty() ? std::string("@") : quote(value.first)) + "=" +
                    value.second + "\n";
    }
    writeFile(file, text);
}

// A value's data as REGEDIT4 writes it.
std::string regeditData(ValueType type, const std::string& data) {
    auto hexBytes = [](const std::string& bytes) {
        std::string out;
        char pair[4];
        // Taken as unsigned so that a byte such as 0xFF prints as ff; a negative char would be
        // widened to more digits than the buffer holds.
        for (unsigned char c : bytes) {
            snprintf(pair, sizeof pair, "%s%02x", out.empty() ? "" : ",", c);
            out += pair;
        }
        return out;
    };
    switch (type) {
        case ValueType::Text: return quote(data);
        // The terminator is part of the data: "A" becomes hex(2):41,00.
        case ValueType::ExpandableText: return "hex(2):" + hexBytes(data + '\0');
        case ValueType::Number: {
            char number[16];
            // The text is read as decimal, so "255" becomes dword:000000ff. std::stoul throws when
            // it holds no number.
            snprintf(number, sizeof number, "dword:%08lx", std::stoul(data));
            return number;
        }
        case ValueType::Bytes: return "hex:" + hexBytes(data);
    }
    return "";
}

std::string modelKey(Hive hive, const std::string& key) {
    return lower(std::string(rootName(hive)) + "\\" + key);
}

#endif

}  // namespace

TestRegistry::TestRegistry() {
#ifdef _WIN32
    // Created without an owner, so the wait below is what takes it; the name makes processes share
    // the one mutex.
    HANDLE mutex = CreateMutexA(NULL, FALSE, "PindoraLauncherTestRegistry");
    // A holder that died leaves the mutex abandoned, which still hands it over.
    if (mutex) WaitForSingleObject(mutex, INFINITE);
    lock_ = mutex;
    // Runs only after the wait, and also clears what a holder that died has left behind.
    removeJvmKeys();
#else
    std::random_device random;
    file_ = (fs::temp_directory_path() / ("pnd-registry-" + std::to_string(random()) + ".reg"))
                .string();
    // The header alone stands for a registry without keys.
    writeFile(file_, "REGEDIT4\n");
    setenv("PND_HOST_REGISTRY", file_.c_str(), 1);
#endif
}

TestRegistry::~TestRegistry() {
#ifdef _WIN32
    // Done while the mutex is still held; after the release another process may already be writing
    // the same keys.
    removeJvmKeys();
    if (lock_) {
        ReleaseMutex((HANDLE)lock_);
        CloseHandle((HANDLE)lock_);
    }
#else
    unsetenv("PND_HOST_REGISTRY");
    std::error_code ignored;
    fs::remove(file_, ignored);
#endif
}

// A key that is already there keeps its values, on Windows and in the host file alike.
void TestRegistry::makeKey(Hive hive, const std::string& key) {
#ifdef _WIN32
    HKEY handle;
    if (RegCreateKeyExA(rootKey(hive), key.c_str(), 0, NULL, 0, KEY_ALL_ACCESS, NULL, &handle,
                        NULL) == ERROR_SUCCESS)
        RegCloseKey(handle);
#else
    Model model = readModel(file_);
    model[modelKey(hive, key)];
    writeModel(file_, model);
#endif
}

void TestRegistry::set(Hive hive, const std::string& key, const std::string& name,
                       const std::string& value) {
    setTyped(hive, key, name, ValueType::Text, value);
}

void TestRegistry::setTyped(Hive hive, const std::string& key, const std::string& name,
                            ValueType type, const std::string& data) {
#ifdef _WIN32
    HKEY handle;
    if (RegCreateKeyExA(rootKey(hive), key.c_str(), 0, NULL, 0, KEY_ALL_ACCESS, NULL, &handle,
                        NULL) != ERROR_SUCCESS)
        return;
    // Converted for this type alone, because std::stoul would throw on ordinary text.
    DWORD number = type == ValueType::Number ? (DWORD)std::stoul(data) : 0;
    switch (type) {
        case ValueType::Text:
        case ValueType::ExpandableText:
            // The size counts the terminator, so "abc" is stored as four bytes; get() takes the
            // terminator off again.
            RegSetValueExA(handle, name.c_str(), 0,
                           type == ValueType::Text ? REG_SZ : REG_EXPAND_SZ,
                           (const BYTE*)data.c_str(), (DWORD)data.size() + 1);
            break;
        case ValueType::Number:
            RegSetValueExA(handle, name.c_str(), 0, REG_DWORD, (const BYTE*)&number,
                           sizeof number);
            break;
        case ValueType::Bytes:
            // Stored at its exact size without a terminator, so zero bytes within the data are
            // kept.
            RegSetValueExA(handle, name.c_str(), 0, REG_BINARY, (const BYTE*)data.data(),
                           (DWORD)data.size());
            break;
    }
    RegCloseKey(handle);
#else
    Model model = readModel(file_);
    // Creates the key if needed and replaces any value of that name, whatever its type was.
    model[modelKey(hive, key)][lower(name)] = regeditData(type, data);
    writeModel(file_, model);
#endif
}

// `value` may be null when only the presence matters. Windows reports text values alone, while the
// host returns other types as the file writes them, such as dword:000000ff.
bool TestRegistry::get(Hive hive, const std::string& key, const std::string& name,
                       std::string* value) const {
#ifdef _WIN32
    HKEY handle;
    if (RegOpenKeyExA(rootKey(hive), key.c_str(), 0, KEY_QUERY_VALUE, &handle) != ERROR_SUCCESS)
        return false;
    DWORD type = 0;
    DWORD size = 0;
    // The first query has no buffer and only asks for the size; the second fills a string of that
    // size.
    bool found = RegQueryValueExA(handle, name.c_str(), NULL, &type, NULL, &size) == ERROR_SUCCESS;
    std::string data(size, '\0');
    if (found && size > 0)
        found = RegQueryValueExA(handle, name.c_str(), NULL, &type, (BYTE*)&data[0], &size) ==
                ERROR_SUCCESS;
    RegCloseKey(handle);
    if (!found) return false;
    // Every value the launcher writes is REG_SZ with its terminator.
    if (type != REG_SZ) return false;
    // At most one terminator is dropped, as a value may have been stored without one.
    if (!data.empty() && data.back() == '\0') data.pop_back();
    if (value) *value = data;
    return true;
#else
    Model model = readModel(file_);
    auto k = model.find(modelKey(hive, key));
    if (k == model.end()) return false;
    auto v = k->second.find(lower(name));
    if (v == k->second.end()) return false;
    size_t at = 0;
    if (value) *value = v->second[0] == '"' ? unquote(v->second, at) : v->second;
    return true;
#endif
}

bool TestRegistry::keyExists(Hive hive, const std::string& key) const {
#ifdef _WIN32
    HKEY handle;
    if (RegOpenKeyExA(rootKey(hive), key.c_str(), 0, KEY_QUERY_VALUE, &handle) != ERROR_SUCCESS)
        return false;
    RegCloseKey(handle);
    return true;
#else
    Model model = readModel(file_);
    std::string wanted = modelKey(hive, key);
    // A key also exists when only something below it is recorded. The added backslash keeps a\b
    // from matching a\bc, while a\b\c does match.
    for (const auto& k : model)
        if (k.first == wanted || k.first.rfind(wanted + "\\", 0) == 0) return true;
    return false;
#endif
}

// Lays out a runtime in two steps: CurrentVersion names the family, and the subkey of that name
// holds the home. With family "1.3", JavaHome and MicroVersion go under key\1.3.
void registerCurrent(TestRegistry& registry, const std::string& key, const std::string& family,
                     const std::string& home, const std::string& micro) {
    registry.set(Hive::LocalMachine, key, "CurrentVersion", family);
    registry.set(Hive::LocalMachine, key + "\\" + family, "JavaHome", home);
    registry.set(Hive::LocalMachine, key + "\\" + family, "MicroVersion", micro);
}

}  // namespace testing
}  // namespace pnd
