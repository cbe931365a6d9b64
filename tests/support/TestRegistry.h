// Test support: the registry that the launcher sees, seeded and read back by
// tests. On the host it is a fresh REGEDIT4 file named by PND_HOST_REGISTRY;
// under Wine it is the real registry, with the keys that the JVM lookup, the
// search of today's runtimes (in both views) and the registration touch
// removed before and after each test. Test processes that run in parallel
// share that registry, so a TestRegistry holds the system-wide mutex of the
// registry tests (the one tests/wine's RegistryLock takes) for its lifetime.
#pragma once

#include <string>

namespace pnd {
namespace testing {

enum class Hive { LocalMachine, CurrentUser, ClassesRoot };
// REG_SZ, REG_EXPAND_SZ, REG_DWORD, REG_BINARY.
enum class ValueType { Text, ExpandableText, Number, Bytes };

class TestRegistry {
public:
    TestRegistry();
    ~TestRegistry();
    TestRegistry(const TestRegistry&) = delete;
    TestRegistry& operator=(const TestRegistry&) = delete;

    // Writes a text value ("" names the default value), making the key.
    void set(Hive hive, const std::string& key, const std::string& name, const std::string& value);
    // Writes a value of a type: a text or its bytes as given, a number in
    // decimal digits.
    void setTyped(Hive hive, const std::string& key, const std::string& name, ValueType type,
                  const std::string& data);
    // Makes a key without values.
    void makeKey(Hive hive, const std::string& key);
    // False when the key or the value is missing.
    bool get(Hive hive, const std::string& key, const std::string& name, std::string* value) const;
    bool keyExists(Hive hive, const std::string& key) const;

private:
    std::string file_;  // the host's registry file
    void* lock_ = nullptr;  // Windows: the mutex that serializes registry tests
};

// The JavaSoft families below HKEY_LOCAL_MACHINE that the lookup reads and
// the registration writes.
inline const std::string RuntimeKey = "SOFTWARE\\JavaSoft\\Java Runtime Environment";
inline const std::string KitKey = "SOFTWARE\\JavaSoft\\Java Development Kit";
inline const std::string PluginKey = "SOFTWARE\\JavaSoft\\Java Plugin";

// Registers `home` as the machine's current `family` ("1.2") of `key`, as an
// installer of that family leaves it: CurrentVersion, JavaHome, MicroVersion.
void registerCurrent(TestRegistry& registry, const std::string& key, const std::string& family,
                     const std::string& home, const std::string& micro);

}  // namespace testing
}  // namespace pnd
