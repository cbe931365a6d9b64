// Host-only: environment names are case-sensitive here, so each of the three
// spellings of PATH can be set alone.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "util/FileHelpers.h"

namespace {

class FileHelpersPathVariable : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"path", "PATH", "Path"}) {
            const char* value = getenv(name);
            saved_[index(name)] = value ? std::string(value) : std::string();
            had_[index(name)] = value != nullptr;
            unsetenv(name);
        }
    }
    void TearDown() override {
        for (const char* name : {"path", "PATH", "Path"}) {
            if (had_[index(name)])
                setenv(name, saved_[index(name)].c_str(), 1);
            else
                unsetenv(name);
        }
    }
    static int index(const std::string& name) {
        return name == "path" ? 0 : name == "PATH" ? 1 : 2;
    }

    std::string saved_[3];
    bool had_[3] = {false, false, false};
};

TEST_F(FileHelpersPathVariable, TriesLowerThenUpperThenMixedCase) {
    EXPECT_EQ(nullptr, pnd::pathVariable());

    setenv("Path", "/mixed", 1);
    ASSERT_NE(nullptr, pnd::pathVariable());
    EXPECT_STREQ("/mixed", pnd::pathVariable());

    setenv("PATH", "/upper", 1);
    EXPECT_STREQ("/upper", pnd::pathVariable());

    setenv("path", "/lower", 1);
    EXPECT_STREQ("/lower", pnd::pathVariable());
}

}  // namespace
