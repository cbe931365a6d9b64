// A failed file or registry call leaves why it failed, in Windows' numbering,
// on both builds: the Windows one from the system itself, the host one mapped
// from its errno.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/platform.h"
#include "support/Scratch.h"
#include "support/TestRegistry.h"

namespace pnd {
namespace {

using testing::ScratchDirectory;
using testing::TestRegistry;

const unsigned long Succeeded = ~0ul;
const std::string FamilyKey = testing::RuntimeKey + "\\1.2";

// Each call returns the error number read right after the failure (before an
// owner closes anything), or Succeeded.
struct FailureCase {
    const char* name;
    unsigned long expected;
    std::function<unsigned long(const ScratchDirectory&)> call;
};

unsigned long openFile(const std::string& path, const char* mode) {
    platform::File file(platform::openBinaryFile(path.c_str(), mode));
    return file ? Succeeded : platform::lastSystemError();
}

unsigned long openKey(const std::string& subkey) {
    platform::Key key(platform::openRegistryKey(platform::LocalMachine, subkey.c_str()));
    return key ? Succeeded : platform::lastSystemError();
}

unsigned long queryValue(const char* name, size_t capacity) {
    platform::Key key(platform::openRegistryKey(platform::LocalMachine, FamilyKey.c_str()));
    char value[64];
    if (!key || platform::queryRegistryText(key, name, value, capacity)) return Succeeded;
    return platform::lastSystemError();
}

class SystemError : public ::testing::TestWithParam<FailureCase> {};

TEST_P(SystemError, FailedCallTellsWhy) {
    ScratchDirectory scratch;
    TestRegistry registry;
    testing::registerCurrent(registry, testing::RuntimeKey, "1.2", "C:\\Program Files\\Java", "0");
    EXPECT_EQ(GetParam().expected, GetParam().call(scratch));
}

INSTANTIATE_TEST_SUITE_P(
    Calls, SystemError,
    ::testing::Values(
        FailureCase{"MissingFile", 2,
                    [](const ScratchDirectory& s) { return openFile(s.file("absent.txt"), "rb"); }},
        FailureCase{"DirectoryOpenedForWriting", 5,
                    [](const ScratchDirectory& s) { return openFile(s.path(), "wb"); }},
        FailureCase{"MissingKey", 2,
                    [](const ScratchDirectory&) { return openKey(testing::RuntimeKey + "\\9.9"); }},
        FailureCase{"MissingValue", 2,
                    [](const ScratchDirectory&) { return queryValue("Absent", 64); }},
        FailureCase{"ValueLongerThanItsBuffer", 234,
                    [](const ScratchDirectory&) { return queryValue("JavaHome", 8); }}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pnd
