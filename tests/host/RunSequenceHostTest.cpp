// The run sequence and the control file's failures on the host, where boxes
// are recorded in PND_HOST_BOXES instead of shown.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../unit/RunTestSupport.h"
#include "HostTestEnvironment.h"
#include "core/StatusDisplay.h"
#include "shell/LauncherState.h"

namespace fs = std::filesystem;

namespace pnd {
namespace testing {
namespace {

struct RunFixture : HostRunEnvironment {
    RunFixture()
        : HostRunEnvironment("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows "
                             "NT\\CurrentVersion]\n\"SystemRoot\"=\"C:\\\\WINDOWS\"\n\n") {
        writeFile(dir.file("__pndshow.sem"), "");
        showSemaphorePath().set(dir.file("__pndshow.sem").c_str());
    }
    ~RunFixture() { showSemaphorePath().clear(); }

    BoxRecord errorBox(const std::string& message) const {
        Installation probe;
        return BoxRecord{ErrorBoxCaption, ErrorBoxStyle,
                       message + errorBoxSuffix(probe.languageName())};
    }
    std::string log(const char* name) const { return logLines(dir.file(name)); }
};

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// ---------------------------------------------------------------- control file

TEST(ControlFileFailure, MissingFile) {
    RunFixture f;
    writeFile(f.dir.file("jinstall.log"), "");
    Installation config;
    markConfiguration(config);
    auto before = configurationOf(config);
    EXPECT_FALSE(loadControlFile(config));
    EXPECT_EQ(configurationOf(config), before);
    EXPECT_EQ(f.log("errors.log"), "Unable to open pnd.control\r\n");
    EXPECT_EQ(f.log("jinstall.log"), "");
    EXPECT_EQ(f.shownBoxes(), std::vector<BoxRecord>{f.errorBox("Unable to open pnd.control")});
    EXPECT_FALSE(fileExistsOnDisk(f.dir.file("__pnd.control")));
}

TEST(ControlFileFailure, ConvertedFileCannotBeCreated) {
    RunFixture f;
    writeFile(f.dir.file("pnd.control"), "jvmName=X\n");
    fs::create_directory(f.dir.file("__pnd.control"));
    Installation config;
    markConfiguration(config);
    auto before = configurationOf(config);
    EXPECT_FALSE(loadControlFile(config));
    EXPECT_EQ(configurationOf(config), before);
    EXPECT_EQ(readFile(f.dir.file("pnd.control")), "jvmName=X\n");
    EXPECT_EQ(f.log("errors.log"), "Unable to convert line endings for pnd.control\r\n");
    EXPECT_EQ(f.shownBoxes(),
              std::vector<BoxRecord>{f.errorBox("Unable to convert line endings for pnd.control")});
}

TEST(ControlFileFailure, NormalizedFileCannotBeRead) {
    for (bool trace : {false, true}) {
        SCOPED_TRACE(trace);
        RunFixture f;
        if (trace) writeFile(f.dir.file("jinstall.log"), "");
        Installation config;
        markConfiguration(config);
        EXPECT_FALSE(parseControlFile(config, "gone.control"));
        for (const auto& value : configurationOf(config)) EXPECT_EQ(value.second, "") << value.first;
        EXPECT_EQ(f.log("errors.log"), "Unable to open file gone.control\r\n");
        EXPECT_EQ(f.log("jinstall.log"), trace ? "Unable to open file gone.control\r\n" : "");
        EXPECT_EQ(f.shownBoxes(), std::vector<BoxRecord>{f.errorBox("Unable to open control file")});
    }
}

// A copy that was cut short (a read error of the control file, a close that
// failed on a full disk) never replaces the control file.
TEST(ControlFileFailure, ShortConvertedCopyLeavesTheControlFileAsItWas) {
    for (const char* fault : {"read:pnd.control", "close:__pnd.control"}) {
        SCOPED_TRACE(fault);
        RunFixture f;
        writeFile(f.dir.file("pnd.control"), "jvmName=X\r\njvmVersion=1.3\r\n");
        std::string setting = fault;
        ScopedVariable faults("PND_HOST_FAULTS", &setting);
        Installation config;
        EXPECT_FALSE(loadControlFile(config));
        EXPECT_EQ(readFile(f.dir.file("pnd.control")), "jvmName=X\r\njvmVersion=1.3\r\n");
        EXPECT_FALSE(fileExistsOnDisk(f.dir.file("__pnd.control")));
        EXPECT_EQ(f.log("errors.log"), "Unable to convert line endings for pnd.control\r\n");
        EXPECT_EQ(f.shownBoxes(), std::vector<BoxRecord>{
                                      f.errorBox("Unable to convert line endings for pnd.control")});
    }
}

// When the converted copy cannot be renamed onto the control file's name
// (another program holds it), its text is copied back under that name; the
// copy is deleted only once that worked, so the text is never lost.
TEST(ControlFileFailure, ConvertedCopyThatCannotBeRenamedIsCopiedBack) {
    const struct {
        const char* faults;
        bool loaded;
        bool copyStays;
    } cases[] = {
        {"rename:__pnd.control", true, false},
        {"rename:__pnd.control,delete:__pnd.control", true, true},
        {"rename:__pnd.control,close:pnd.control", false, true},
        // The copy back reached no disk: it does not take the name.
        {"rename:__pnd.control,flush:pnd.control", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.faults);
        RunFixture f;
        writeFile(f.dir.file("pnd.control"), "jvmName=Sample\r\njvmVersion=1.3\r\n");
        std::string setting = c.faults;
        ScopedVariable faults("PND_HOST_FAULTS", &setting);
        Installation config;
        EXPECT_EQ(c.loaded, loadControlFile(config));
        if (c.loaded) {
            EXPECT_EQ(readFile(f.dir.file("pnd.control")), "jvmName=Sample\r\njvmVersion=1.3\r\n");
            EXPECT_STREQ("Sample", config.configuration.jvmName.c_str());
            EXPECT_TRUE(f.shownBoxes().empty());
        } else {
            EXPECT_FALSE(fileExistsOnDisk(f.dir.file("pnd.control")));
        }
        EXPECT_EQ(c.copyStays, fileExistsOnDisk(f.dir.file("__pnd.control")));
        if (c.copyStays)
            EXPECT_EQ(readFile(f.dir.file("__pnd.control")),
                      "jvmName=Sample\r\njvmVersion=1.3\r\n");
        for (const auto& entry : fs::directory_iterator(f.dir.path()))
            EXPECT_NE(".tmp", entry.path().extension().string()) << entry.path();
    }
}

// A rewritten copy that cannot be flushed to the disk does not replace the
// control file: that stays as it was and is read as it is.
TEST(ControlFileFailure, CopyThatCannotBeFlushedLeavesTheControlFile) {
    RunFixture f;
    writeFile(f.dir.file("jinstall.log"), "");
    const std::string control = "jvmName=Sample\r\r\njvmVersion=1.3\n";
    writeFile(f.dir.file("pnd.control"), control);
    std::string setting = "flush:__pnd.control";
    ScopedVariable faults("PND_HOST_FAULTS", &setting);
    Installation config;
    EXPECT_TRUE(loadControlFile(config));
    EXPECT_EQ(control, readFile(f.dir.file("pnd.control")));
    EXPECT_FALSE(fileExistsOnDisk(f.dir.file("__pnd.control")));
    EXPECT_STREQ("1.3", config.configuration.jvmVersion.c_str());
    EXPECT_TRUE(contains(f.log("jinstall.log"), "its rewritten copy could not be flushed"))
        << f.log("jinstall.log");
}

// A run killed between the delete of the control file and the rename of its
// copy, or one whose copy back failed as above, leaves the control file only
// as __pnd.control: the next start takes it back (renamed, or copied back
// when the rename is refused) and reads it. A copy beside the control file
// is only a rewrite that never finished, and the control file wins.
TEST(ControlFileFailure, ControlFileLeftOnlyAsItsCopyIsTakenBack) {
    const struct {
        const char* name;
        bool controlFileThere;
        const char* faults;
        bool loaded;
        bool copyStays;
    } cases[] = {
        {"renamed back", false, "", true, false},
        {"copied back", false, "rename:__pnd.control", true, false},
        {"neither: nothing lost", false, "rename:__pnd.control,close:pnd.control", false, true},
        {"a copy beside the control file", true, "", true, false},
    };
    const std::string copy = "jvmName=FromCopy\r\njvmVersion=1.3\r\n";
    const std::string control = "jvmName=FromControl\r\njvmVersion=1.3\r\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RunFixture f;
        writeFile(f.dir.file("jinstall.log"), "");
        writeFile(f.dir.file("__pnd.control"), copy);
        if (c.controlFileThere) writeFile(f.dir.file("pnd.control"), control);
        std::string setting = c.faults;
        ScopedVariable faults("PND_HOST_FAULTS", &setting);
        Installation config;
        EXPECT_EQ(c.loaded, loadControlFile(config));
        EXPECT_EQ(c.copyStays, fileExistsOnDisk(f.dir.file("__pnd.control")));
        std::string trace = f.log("jinstall.log");
        if (!c.loaded) {
            EXPECT_EQ(readFile(f.dir.file("__pnd.control")), copy);
            EXPECT_FALSE(fileExistsOnDisk(f.dir.file("pnd.control")));
            EXPECT_EQ(f.shownBoxes(), std::vector<BoxRecord>{f.errorBox("Unable to open pnd.control")});
        } else if (c.controlFileThere) {
            EXPECT_STREQ("FromControl", config.configuration.jvmName.c_str());
            EXPECT_FALSE(contains(trace, "restored")) << trace;
        } else {
            EXPECT_STREQ("FromCopy", config.configuration.jvmName.c_str());
            EXPECT_EQ(readFile(f.dir.file("pnd.control")), copy);
            EXPECT_TRUE(contains(trace, "restored from __pnd.control: pnd.control\r\n")) << trace;
            EXPECT_TRUE(f.shownBoxes().empty());
        }
    }
}

// ---------------------------------------------------------------- run sequence

TEST(RunSequence, MissingControlFileStillCompletes) {
    RunFixture f;
    writeFile(f.dir.file("install.jar"), "x");
    writeFile(f.dir.file("startdir.txt"), f.dir.path() + "\n");
    Installation run;
    EXPECT_FALSE(run.runInstallation(false, ""));

    EXPECT_EQ(f.log("errors.log"), "Unable to open pnd.control\r\nunable to get parameters\r\n");
    EXPECT_EQ(f.shownBoxes(), std::vector<BoxRecord>{f.errorBox("Unable to open pnd.control")});
    EXPECT_EQ(f.log("jinstall.log"),
              "got home directory from SystemRoot\r\n"
              "unable to get parameters\r\n"
              "install ok: false\r\n");
    for (const char* gone : {"install.jar", "jinstall.sem", "__pndshow.sem"})
        EXPECT_FALSE(fileExistsOnDisk(f.dir.file(gone))) << gone;
    // Left to the hand-off at the end of the process.
    EXPECT_TRUE(fileExistsOnDisk(f.dir.file("startdir.txt")));
    EXPECT_STREQ(run.windowsDirectory.c_str(), "C:\\WINDOWS");
    EXPECT_TRUE(run.isNT);
}

struct NotFoundCase {
    const char* name;
    std::string control;
    const char* jvmName;
    const char* wanted;  // what the second line asks the user to install
    bool extractorFile;  // create the named self-extractor? (then installJvm runs)
};

// Switched off, the search finds nothing whatever the machine holds.
TEST(RunSequence, NoJvmAndNoSelfExtractor) {
    const NotFoundCase cases[] = {
        {"defaults", "searchForJvm=no\n", "JRE", "1.1.8", false},
        {"a version and a kind", "searchForJvm=none\njvmName=JDK\njvmVersion=1.2.2\n", "JDK",
         "1.2.2", false},
        {"a self-extractor that is missing",
         "searchForJvm=no\njvmVersion=1.3\njvmSelfExtractor=jre-setup.exe\n", "JRE", "1.3", false},
        // Without jvmVersion, the versions the control file accepts.
        {"a range", "searchForJvm=NO\njvmMinVersion=1.8\njvmMaxVersion=17\n", "JRE", "1.8 to 17",
         false},
        {"a minimum", "searchForJvm=no\njvmMinVersion=11\n", "JRE", "11 or newer", false},
        {"jvmVersion wins over the range", "searchForJvm=no\njvmVersion=1.3\njvmMinVersion=11\n",
         "JRE", "1.3", false},
    };
    for (const NotFoundCase& c : cases) {
        SCOPED_TRACE(c.name);
        RunFixture f;
        writeFile(f.dir.file("pnd.control"), c.control);
        Installation run;
        EXPECT_FALSE(run.runInstallation(false, ""));

        std::string notFound =
            std::string("The correct version of the ") + c.jvmName + " was not found on your system.";
        std::string pleaseInstall = std::string("Please install ") + c.jvmName + " " +
                                    c.wanted +
                                    " and then restart this installation program.";
        EXPECT_EQ(f.log("errors.log"), notFound + "\r\n" + pleaseInstall + "\r\n");
        EXPECT_EQ(f.shownBoxes(), std::vector<BoxRecord>{f.errorBox(notFound)});
        std::string trace = f.log("jinstall.log");
        EXPECT_TRUE(contains(trace, notFound + "\r\n" + pleaseInstall + "\r\ninstall ok: false\r\n"))
            << trace;
        EXPECT_FALSE(fileExistsOnDisk(f.dir.file("jinstall.sem")));
        EXPECT_FALSE(fileExistsOnDisk(f.dir.file("__pndshow.sem")));
        // The control file was normalized on disk.
        EXPECT_EQ(readFile(f.dir.file("pnd.control")).find("\n"),
                  readFile(f.dir.file("pnd.control")).find("\r\n") + 1);
    }
}

TEST(RunSequence, UsersOwnTraceIsNotTouchedAtTheStart) {
    RunFixture f;
    writeFile(f.dir.file("jinstall.log"), "Thu Apr  6 09:05:17 2000 user line\r\n");
    writeFile(f.dir.file("pnd.control"), "searchForJvm=no\njvmVersion=1.2\n");
    Installation run;
    EXPECT_FALSE(run.runInstallation(true, "C:\\target"));
    EXPECT_TRUE(run.quiet);
    EXPECT_FALSE(fileExistsOnDisk(f.dir.file("jinstall.sem")));
    std::string trace = f.log("jinstall.log");
    // The run opens with a line holding only the time stamp and a blank.
    EXPECT_EQ(trace.rfind("user line\r\n\r\nPreparing Java install wizard\r\n"
                          "got home directory from SystemRoot\r\n",
                          0),
              0u)
        << trace;
    std::string raw = readFile(f.dir.file("jinstall.log"));
    size_t second = raw.find("\r\n") + 2;
    EXPECT_EQ(raw.substr(second + 24, 3), " \r\n");
    EXPECT_TRUE(contains(trace, "Searching for jre.exe 1.2\r\n")) << trace;
    EXPECT_FALSE(contains(trace, "install ok")) << trace;
}

TEST(RunSequence, LauncherTraceStartsWithoutThePreparingLine) {
    RunFixture f;
    writeFile(f.dir.file("pnd.control"), "searchForJvm=no\n");
    Installation run;
    EXPECT_FALSE(run.runInstallation(false, ""));
    std::string trace = f.log("jinstall.log");
    EXPECT_EQ(trace.rfind("got home directory from SystemRoot\r\nSearching for jrew.exe 1.1.8\r\n", 0),
              0u)
        << trace;
}

TEST(RunSequence, PluginModeIgnoresCase) {
    const struct {
        const char* jvmName;
        bool plugin;
    } cases[] = {{"Java Plug-in", true}, {"java plug-in", true}, {"JAVA PLUG-IN", true},
                 {"Java Plug-in ", false}, {"Java Plugin", false}, {"JRE", false}};
    for (const auto& c : cases) {
        Installation run;
        run.configuration.jvmName.set(c.jvmName);
        EXPECT_EQ(run.isPluginMode(), c.plugin) << c.jvmName;
    }
}

// The run deletes the file that the launcher state names, apart from the one
// that the error box deletes in the working directory.
TEST(RunSequence, DeletesTheShowSemaphoreOfTheLauncherState) {
    RunFixture f;
    fs::create_directory(f.dir.file("ui"));
    writeFile(f.dir.file("ui/show.sem"), "");
    showSemaphorePath().set(f.dir.file("ui/show.sem").c_str());
    writeFile(f.dir.file("pnd.control"), "searchForJvm=no\n");
    Installation run;
    EXPECT_FALSE(run.runInstallation(false, ""));
    EXPECT_FALSE(fileExistsOnDisk(f.dir.file("ui/show.sem")));
}

}  // namespace
}  // namespace testing
}  // namespace pnd
