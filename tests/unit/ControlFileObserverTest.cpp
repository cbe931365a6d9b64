// The control-file reader's observer, through which pndcheck sees a set: it
// must read the very values the launcher reads, and report each line as the
// launcher met it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "RunTestSupport.h"
#include "config/ControlFile.h"
#include "platform/platform.h"

namespace pnd {
namespace testing {
namespace {

struct Seen {
    std::vector<KeyLineEvent> events;
    std::vector<std::string> texts;
    std::vector<int> carriageReturns;
};

void onKeyLine(void* context, const KeyLineEvent& event) {
    Seen& seen = *static_cast<Seen*>(context);
    seen.events.push_back(event);
    seen.texts.push_back(event.text);
}

void onCarriageReturn(void* context, int line) {
    static_cast<Seen*>(context)->carriageReturns.push_back(line);
}

// Reads the file as pndcheck does: the rewrite's copy into another file, the
// key lines through the observer, then the launcher's defaults.
Configuration readObserved(Seen& seen) {
    ControlFileObserver observer = {&seen, onKeyLine, onCarriageReturn};
    FILE* source = platform::openTextFile("pnd.control", "r");
    FILE* copy = platform::openBinaryFile("observed.copy", "wb");
    EXPECT_TRUE(source && copy);
    EXPECT_TRUE(copyWithoutCarriageReturns(source, copy, &observer));
    fclose(source);
    fclose(copy);
    Configuration configuration;
    FILE* normalized = platform::openBinaryFile("observed.copy", "rb");
    readControlFileKeys(normalized, configuration, &observer);
    fclose(normalized);
    ControlFile reader;
    reader.applyDefaults(configuration);
    return configuration;
}

std::string twentyKeyLines() {
    std::string file;
    for (int i = 1; i <= 17; ++i) file += "appletUrl=page" + std::to_string(i) + "\n";
    return file + "jvmName=JDK\nsearchForJvm=no\njvmMinVersion=1.8\n";
}

TEST(ControlFileObserver, ReadsTheValuesTheLauncherReads) {
    const std::string files[] = {
        twentyKeyLines(),
        "jvmName=Java Runtime Environment\r\njvmMinVersion=1.8\r\n",
        "# comment\njvmCommandName=java\rjvmMinVersion=1.8\n",
        "appletUrl=" + std::string(988, 'a') + "jvmVersion=1.4\n",
        "jvmVersion=1.2.2\x1a" "jvmName=JDK\n",
    };
    for (const std::string& file : files) {
        SCOPED_TRACE(file.substr(0, 40));
        ScratchDirectory dir;
        writeFile(dir.file("pnd.control"), file);
        Seen seen;
        Configuration observed = readObserved(seen);
        Installation launcher;
        ASSERT_TRUE(loadControlFile(launcher));
        EXPECT_EQ(configurationOf(observed), configurationOf(launcher));
    }
}

TEST(ControlFileObserver, ReportsLinesKeysLimitCutsAndCarriageReturns) {
    ScratchDirectory dir;
    writeFile(dir.file("pnd.control"), twentyKeyLines());
    Seen seen;
    readObserved(seen);
    ASSERT_EQ(seen.events.size(), 20u);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(seen.events[i].line, i + 1);
        EXPECT_GE(seen.events[i].key, 0);
        // The launcher stops after 18 key lines; the rest is only reported.
        EXPECT_EQ(seen.events[i].counted, i < 18);
    }

    ScratchDirectory other;
    writeFile(other.file("pnd.control"), "jvmName=Java Runtime Environment\n# x\rjvmMinVersion=1\n" +
                                             std::string("appletUrl=") + std::string(988, 'a') +
                                             "jvmVersion=1.4\n");
    Seen cut;
    readObserved(cut);
    ASSERT_EQ(cut.events.size(), 4u);
    EXPECT_EQ(cut.events[0].valueLength, 24u);
    EXPECT_EQ(cut.events[0].kept, 20u);
    EXPECT_EQ(cut.texts[1], "# xjvmMinVersion=1");
    EXPECT_EQ(cut.events[1].key, -1);
    EXPECT_EQ(cut.carriageReturns, std::vector<int>{2});
    // The line of 1012 characters arrives as a piece of 998 and a rest that
    // begins with a key of its own.
    EXPECT_FALSE(cut.events[2].endsLine);
    EXPECT_TRUE(cut.events[3].continuation);
    EXPECT_EQ(cut.events[3].line, 3);
    EXPECT_EQ(cut.texts[3], "jvmVersion=1.4");
    EXPECT_STREQ(controlFileKeyName((size_t)cut.events[3].key), "jvmVersion");
}

}  // namespace
}  // namespace testing
}  // namespace pnd
