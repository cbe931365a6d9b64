// Length boundaries, each at the limit and one past it: control-file values
// cut to their capacity, the ".exe" that a full program name makes room for,
// and a destination of 259 and 260 characters that the worker's parse and the
// installer's argument vector keep whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RunTestSupport.h"
#include "launch/InstallerLaunch.h"
#include "shell/Launcher.h"
#include "shell/LauncherState.h"

namespace pnd {
namespace testing {
namespace {

TEST(HardeningBoundary, ControlFileValuesAtAndPastTheirCapacity) {
    struct Case {
        const char* name;
        std::string line;
        const char* key;
        std::string expected;
    } cases[] = {
        {"path value at 260", "jvmHomeDir=" + std::string(260, 'h'), "jvmHomeDir",
         std::string(260, 'h')},
        {"path value at 261", "jvmHomeDir=" + std::string(261, 'h'), "jvmHomeDir",
         std::string(260, 'h')},
        {"version at 20", "jvmMaxVersion=" + std::string(20, '9'), "jvmMaxVersion",
         std::string(20, '9')},
        {"version at 21", "jvmMaxVersion=" + std::string(21, '9'), "jvmMaxVersion",
         std::string(20, '9')},
        {"search switch at 99", "searchForJvm=" + std::string(99, 's'), "searchForJvm",
         std::string(99, 's')},
        {"search switch at 100", "searchForJvm=" + std::string(100, 's'), "searchForJvm",
         std::string(99, 's')},
        // 256 characters and ".exe" fill the 260 exactly; one more gives way.
        {"program name of 256", "jvmCommandName=" + std::string(256, 'n'), "jvmCommandName",
         std::string(256, 'n') + ".exe"},
        {"program name of 257", "jvmCommandName=" + std::string(257, 'n'), "jvmCommandName",
         std::string(256, 'n') + ".exe"},
        {"program name of 255 with .exe", "jvmCommandName=" + std::string(255, 'n') + ".exe",
         "jvmCommandName", std::string(255, 'n') + ".exe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDirectory dir;
        writeFile(dir.file("pnd.control"), c.line + "\n");
        Installation config;
        ASSERT_TRUE(loadControlFile(config));
        EXPECT_EQ(c.expected, configurationOf(config)[c.key]);
    }
}

TEST(HardeningBoundary, DestinationOf259And260CharactersIsKeptWhole) {
    for (size_t length : {259u, 260u}) {
        SCOPED_TRACE(length);
        ScratchDirectory dir;
        writeFile(dir.file("jinstall.log"), "");
        std::string destination = "C:\\" + std::string(length - 3, 'd');
        ASSERT_EQ(length, destination.size());
        std::string text = "launcher.exe -q " + destination;
        std::vector<char> commandLine(text.begin(), text.end());
        commandLine.push_back('\0');
        ParsedCommandLine parsed = parseCommandLine(commandLine.data());
        ASSERT_TRUE(parsed.quiet);
        ASSERT_EQ(destination, parsed.destination);

        // The launch command is logged before the start, which fails here.
        Installation logger;
        InstallerLaunch launch(logger);
        EXPECT_FALSE(launch.buildInstallerArguments("missing.exe", "", "-cp", "install.jar",
                                                    "Main", parsed.destination, true));
        std::string trace = logLines(dir.file("jinstall.log"));
        EXPECT_NE(std::string::npos, trace.find("-q " + destination + "\r\n")) << trace;
    }
}

}  // namespace
}  // namespace testing
}  // namespace pnd
