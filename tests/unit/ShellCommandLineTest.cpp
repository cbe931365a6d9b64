// The quiet scan of the user-interface thread and the worker's parse of the
// command line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/Launcher.h"

namespace {

struct ParseCase {
    const char* commandLine;
    bool quiet;
    const char* destination;
};

const ParseCase ParseCases[] = {
    {"", false, ""},
    {"-q", false, ""},
    {"C:\\Target -q", false, ""},
    {"C:\\Target", false, ""},
    {"-q C:\\Target", true, "C:\\Target"},
    {"-q  C:\\Target", true, "C:\\Target"},
    {"-q C:\\Target extra", true, "C:\\Target"},
    {"/x -q C:\\Target", true, "C:\\Target"},
    {"x-qy C:\\Target", true, "C:\\Target"},
    {"-q C:\\Target ", true, "C:\\Target"},
    {"-q ", true, ""},
    {"-q  ", true, ""},
    {"-q \"C:\\Program Files\\App\"", true, "C:\\Program Files\\App"},
    {"-q \"C:\\Program  Files\\App\"", true, "C:\\Program  Files\\App"},
    {"-q \"C:\\Program Files\\App\" extra", true, "C:\\Program Files\\App"},
    {"-q \"C:\\My Big App\" extra more", true, "C:\\My Big App"},
    // Opening and closing quotes in one word close the destination.
    {"-q \"C:\\Target\" more", true, "C:\\Target"},
    {"-q \"C:\\Target\"", true, "C:\\Target"},
    {"-q \"\" more", true, ""},
    // A quote left open by the last word.
    {"-q \"C:\\Program Files\\App", true, "C:\\Program Files\\App"},
    {"-q \"C:\\Target", true, "C:\\Target"},
    // Once quiet mode is set, the destination's words are kept whole,
    // whatever they contain.
    {"-q \"C:\\a -q b\"", true, "C:\\a -q b"},
    {"-q \"C:\\My pre-qualified dir\"", true, "C:\\My pre-qualified dir"},
    {"-q \"C:\\My pre-qualified dir\" extra", true, "C:\\My pre-qualified dir"},
    {"-q C:\\Apps\\my-quiz extra", true, "C:\\Apps\\my-quiz"},
    {"-q C:\\Apps\\my-quiz", true, "C:\\Apps\\my-quiz"},
    // The switch itself, repeated before the destination, is still the switch.
    {"-q -q C:\\Target", true, "C:\\Target"},
    {"x-qy -q C:\\Target", true, "C:\\Target"},
    {"-q C:\\Target -q C:\\Other", true, "C:\\Target"},
    {"-q \" C:\\Target\"", true, " C:\\Target"},
    // The last word is not tested for "-q".
    {"-q -q", true, "-q"},
    {"-q C:\\First -q C:\\Second", true, "C:\\First"},
    {"C:\\Before -q C:\\After", true, "C:\\After"},
};

struct Parsed {
    bool quiet;
    std::string destination;
};

Parsed parse(const std::string& commandLine) {
    std::vector<char> text(commandLine.begin(), commandLine.end());
    text.push_back('\0');
    pnd::ParsedCommandLine parsed = pnd::parseCommandLine(text.data());
    return Parsed{parsed.quiet, parsed.destination};
}

class ShellCommandLineParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ShellCommandLineParse, GivesQuietModeAndDestination) {
    const ParseCase& c = GetParam();
    Parsed parsed = parse(c.commandLine);
    EXPECT_EQ(c.quiet, parsed.quiet) << c.commandLine;
    EXPECT_EQ(c.destination, parsed.destination) << c.commandLine;
}

TEST_P(ShellCommandLineParse, BothThreadsAgreeOnQuietMode) {
    const ParseCase& c = GetParam();
    EXPECT_EQ(c.quiet, pnd::scanQuietMode(c.commandLine)) << c.commandLine;
}

INSTANTIATE_TEST_SUITE_P(Cases, ShellCommandLineParse, ::testing::ValuesIn(ParseCases));

TEST(ShellCommandLineScan, LeavesTheTextAsItWas) {
    const char text[] = "-q \"C:\\Program Files\" more";
    std::string before = text;
    EXPECT_TRUE(pnd::scanQuietMode(text));
    EXPECT_EQ(before, text);
}

// Destinations far beyond a path buffer are kept whole.
TEST(ShellCommandLineLongDestination, IsKeptWhole) {
    std::string longDirectory = "C:\\" + std::string(300, 'd') + "\\" + std::string(400, 'e');
    struct {
        std::string commandLine;
        std::string destination;
    } cases[] = {
        {"-q " + longDirectory, longDirectory},
        {"-q " + longDirectory + " extra", longDirectory},
        {"/a /b -q \"" + longDirectory + "\"", longDirectory},
        {"-q \"" + longDirectory + " with  blanks " + longDirectory + "\" extra",
         longDirectory + " with  blanks " + longDirectory},
    };
    for (const auto& c : cases) {
        Parsed parsed = parse(c.commandLine);
        EXPECT_TRUE(parsed.quiet);
        EXPECT_EQ(c.destination, parsed.destination);
    }
}

TEST(ShellCommandLineLongDestination, StaysInsideTheText) {
    // The parse writes only inside the text it was given: the byte after the
    // terminator is a guard that must survive.
    std::string commandLine = "-q \"" + std::string(500, 'x') + "  " + std::string(500, 'y') + "\"";
    std::vector<char> text(commandLine.begin(), commandLine.end());
    text.push_back('\0');
    text.push_back('#');
    pnd::ParsedCommandLine parsed = pnd::parseCommandLine(text.data());
    EXPECT_EQ(std::string(500, 'x') + "  " + std::string(500, 'y'), parsed.destination);
    EXPECT_EQ('#', text.back());
}

}  // namespace
