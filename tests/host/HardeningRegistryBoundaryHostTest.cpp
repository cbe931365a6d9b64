// Registry texts of the JVM lookup at 259 characters (kept whole) and at 260
// (cut to 259), read from the host registry file.
#include <gtest/gtest.h>

#include <string>

#include "../unit/RunTestSupport.h"
#include "HostTestEnvironment.h"
#include "jvm/JvmRegistryLookup.h"

namespace pnd {
namespace testing {
namespace {

// The version text becomes part of the next key name, which does not exist, so the lookup fails
// and traces the name it tried. That trace shows how much of the text was kept: 259 sevens for
// both lengths, as many as 260 characters hold beside a terminating zero.
TEST(HardeningBoundary, RegistryTextsOf259And260Characters) {
    const std::string runtimeKey = "SOFTWARE\\JavaSoft\\Java Runtime Environment";
    for (size_t length : {259u, 260u}) {
        SCOPED_TRACE(length);
        ScratchDirectory dir;
        std::string registryPath = dir.file("registry.reg");
        ScopedVariable registry("PND_HOST_REGISTRY", &registryPath);
        writeFile(registryPath, "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\" + runtimeKey +
                                    "]\n\"CurrentVersion\"=\"" + std::string(length, '7') +
                                    "\"\n\n");
        writeFile(dir.file("jinstall.log"), "");
        PathText commandName("java.exe");
        PathText found;
        JvmRegistryLookup lookup;
        EXPECT_FALSE(lookup.lookupAll(dir.file("windows").c_str(), pnd::VersionRange("1.2", "", ""),
                                      "JRE", commandName, found));
        std::string expected =
            "no such registry entry " + runtimeKey + "\\" + std::string(259, '7') + "\r\n";
        // Only the start of the trace is compared, since the lookup may go on to other entries and
        // trace those too.
        std::string trace = logLines(dir.file("jinstall.log"));
        EXPECT_EQ(expected, trace.substr(0, expected.size())) << trace;
    }
}

}  // namespace
}  // namespace testing
}  // namespace pnd
