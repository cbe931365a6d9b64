// The Windows packer pndpack.exe under Wine: the packed file is the stub
// followed by the set's container, found where the stub's reader looks.
// (tests/pndpack reads such a container with an independent reader and
// compares it with the host packer's.)
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "WineSupport.h"
#include "pack/SetPayload.h"
#include "support/Scratch.h"

namespace fs = std::filesystem;

namespace pnd {
namespace testing {
namespace {

const std::string Packer = std::string(PND_BUILD_DIR) + "/programs/pndpack.exe";

bool readFrom(void* file, uint32_t offset, void* out, uint32_t size) {
    const std::string& bytes = *static_cast<const std::string*>(file);
    if (offset > bytes.size() || size > bytes.size() - offset) return false;
    memcpy(out, bytes.data() + offset, size);
    return true;
}

// A small set that the checker accepts, a programs directory with a built
// program as the stub, and the packer's command line for them.
class PackWineTest : public ::testing::Test {
protected:
    void SetUp() override {
        CreateDirectoryA(scratch_.file("set").c_str(), nullptr);
        CreateDirectoryA(scratch_.file("set\\lib").c_str(), nullptr);
        writeFile(scratch_.file("set\\pnd.control"),
                  "jvmMinVersion=1.8\njvmCommandName=java\njvmClasspathSwitch=-cp\n"
                  "loaderClasspath=install.jar\nloaderJavaCommand=com.example.setup.Main\n");
        writeFile(scratch_.file("set\\install.jar"), "an installer");
        writeFile(scratch_.file("set\\TestJvm.class"), "a test class");
        writeFile(scratch_.file("set\\lib\\sub.txt"), std::string(100000, 'z'));
        CreateDirectoryA(scratch_.file("programs").c_str(), nullptr);
        CopyFileA(standinPath("echoargs").c_str(), scratch_.file("programs\\pndstub.exe").c_str(),
                  FALSE);
        writeFile(scratch_.file("programs\\pndlaunch.exe"), "a launcher");
        writeFile(scratch_.file("programs\\cleanup.exe"), "a cleanup");
    }

    int pack(const std::string& packer, std::string* output) {
        return runCommand(quoted(packer) + " --programs " + quoted(scratch_.file("programs")) +
                              " " + quoted(scratch_.file("set")) + " " +
                              quoted(scratch_.file("packed.exe")),
                          output);
    }

    // The packed file begins with the stub and ends with the trailer of a
    // container whose CRC-32 checks out.
    void expectPacked() {
        std::string packed = readFile(scratch_.file("packed.exe"));
        std::string stub = readFile(standinPath("echoargs"));
        ASSERT_GT(packed.size(), stub.size());
        EXPECT_EQ(packed.compare(0, stub.size(), stub), 0);
        SetPayload payload;
        ASSERT_TRUE(locateSetPayload(readFrom, &packed, (uint32_t)packed.size(), &payload));
        EXPECT_EQ(payload.offset, stub.size());
        // The LZMA properties byte of lc=3, lp=0, pb=2.
        EXPECT_EQ(packed[payload.offset], '\x5D');
        EXPECT_EQ(crc32(0, packed.data() + payload.offset, payload.size), payload.checksum);
        // The 100,000 equal bytes are compressed.
        EXPECT_LT(payload.size, 10000u);
    }

    ScratchDirectory scratch_;
};

TEST_F(PackWineTest, PacksTheSetBehindTheStub) {
    std::string output;
    ASSERT_EQ(pack(builtPath(Packer), &output), 0) << output;
    EXPECT_NE(output.find("6 files packed into"), std::string::npos) << output;
    expectPacked();
    // No temporary file stays beside it.
    for (const auto& entry : fs::directory_iterator(scratch_.path()))
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
}

TEST_F(PackWineTest, SetWithErrorsIsNotPacked) {
    writeFile(scratch_.file("set\\__pndcomplete.sem"), "x");
    std::string output;
    EXPECT_EQ(pack(builtPath(Packer), &output), 2) << output;
    EXPECT_NE(output.find("has errors: nothing was packed"), std::string::npos) << output;
    EXPECT_FALSE(fileExistsOnDisk(scratch_.file("packed.exe")));
}

}  // namespace
}  // namespace testing
}  // namespace pnd
