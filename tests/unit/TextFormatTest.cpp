// The launcher's own formatter: each conversion it is used with gives the bytes
// the C library's printf gives, and a text that does not fit is cut and said so.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "base/Text.h"

namespace {

// Runs format, appendFormat and formatText on fixed inputs and compares the bytes, the length and
// the returned flag. The conversions are table rows, each holding a call and its expected text,
// and one loop runs them all. The second test uses very small arrays to pin down the limit: the
// terminator counts towards the size, and a cut text stays terminated.
struct FormatCase {
    const char* expected;
    // A callable, because each row passes its own number and types of variadic arguments.
    std::function<bool(pnd::LongText&)> format;
};

TEST(UtilTextFormat, ConversionsGiveThePrintfBytes) {
    const FormatCase cases[] = {
        {"C:\\Set\\pnd.control", [](pnd::LongText& t) { return t.format("%s\\%s", "C:\\Set", "pnd.control"); }},
        {"Thu Apr  6 09:05:17 2000",
         [](pnd::LongText& t) {
             // %2d pads the day with a blank, so 6 gives two blanks after Apr, while %02d turns 9
             // into 09.
             return t.format("%s %s %2d %02d:%02d:%02d %d", "Thu", "Apr", 6, 9, 5, 17, 2000);
         }},
        {"Mon Dec 25 23:59:00 1999",
         [](pnd::LongText& t) {
             return t.format("%s %s %2d %02d:%02d:%02d %d", "Mon", "Dec", 25, 23, 59, 0, 1999);
         }},
        {"1.2", [](pnd::LongText& t) { return t.format("%ld.%ld", 12L / 10, 12L % 10); }},
        {"-1 -2147483648 2147483647",
         [](pnd::LongText& t) { return t.format("%d %d %d", -1, INT_MIN, INT_MAX); }},
        {"-2147483648", [](pnd::LongText& t) { return t.format("%ld", (long)INT_MIN); }},
        {"4000000000 ff FF 0", [](pnd::LongText& t) { return t.format("%u %x %X %d", 4000000000u, 255u, 255u, 0); }},
        {"\\u00E9\\u20AC",
         [](pnd::LongText& t) { return t.format("\\u%04lX\\u%04lX", 0xE9UL, 0x20ACUL); }},
        {"-07| -7|-7 |", [](pnd::LongText& t) { return t.format("%03d|%3d|%-3d|", -7, -7, -7); }},
        {"Key\\Sub", [](pnd::LongText& t) { return t.format("%s\\%.*s", "Key", 3, "Subkey"); }},
        {"ab|   ab|ab   |", [](pnd::LongText& t) { return t.format("%.5s|%5s|%-5s|", "ab", "ab", "ab"); }},
        {"profiles/x", [](pnd::LongText& t) { return t.format("%s%c%s", "profiles", '/', "x"); }},
        {"100% \xE9t\xE9", [](pnd::LongText& t) { return t.format("100%% %s", "\xE9t\xE9"); }},
        {"", [](pnd::LongText& t) { return t.format("%s", ""); }},
    };
    for (const FormatCase& c : cases) {
        // Starts with old content so that a format that appended, or left the text alone for an
        // empty result, would show.
        pnd::LongText text("old");
        EXPECT_TRUE(c.format(text)) << c.expected;
        EXPECT_STREQ(c.expected, text.c_str());
        EXPECT_EQ(std::string(c.expected).size(), text.size());
    }
}

// Every length modifier of printf takes its argument: a conversion that left
// it on the list read the arguments after it as the wrong types (a %zu before
// a %s crashed). Each case is formatted by the C library too.
TEST(UtilTextFormat, EveryLengthModifierTakesItsArgument) {
    struct Case {
        const char* format;
        std::function<bool(pnd::LongText&)> ours;
        std::function<int(char*, size_t)> library;
    };
#define PND_BOTH(...)                                                             \
    [](pnd::LongText& t) { return t.format(__VA_ARGS__); },                       \
        [](char* out, size_t size) { return snprintf(out, size, __VA_ARGS__); }
    const Case cases[] = {
        {"z", PND_BOTH("%zu files in %s", (size_t)12, "C:\\Set")},
        {"z and d", PND_BOTH("[%zu] [%d]", (size_t)3, 5)},
        {"zd, zx", PND_BOTH("%zd %zx %5zu|", (size_t)-1 >> 1, (size_t)255, (size_t)7)},
        {"hh", PND_BOTH("%hhd %hhu %hhx %s", 200, 200, 0x1ff, "end")},
        {"h", PND_BOTH("%hd %hu %04hx %s", 40000, 70000, 0x12345, "end")},
        {"ll", PND_BOTH("%lld %llu %llx %s", LLONG_MIN, ULLONG_MAX, 0x123456789abcULL, "end")},
        {"j", PND_BOTH("%jd %ju %s", (intmax_t)-5, (uintmax_t)1 << 40, "end")},
        {"t", PND_BOTH("%td %tx %s", (ptrdiff_t)-9, (ptrdiff_t)4096, "end")},
        {"l", PND_BOTH("%ld %lu %lX %s", LONG_MIN, ULONG_MAX, 0xBEEFUL, "end")},
#ifndef _WIN32
        // %p as the GNU C library writes it (the Windows C library writes it
        // otherwise; the formatter writes it this way on both).
        {"p", PND_BOTH("%p|%-20p|%20p|%s", (void*)0x1234, (void*)0xabcdef, (void*)nullptr, "end")},
#endif
    };
#undef PND_BOTH
    for (const Case& c : cases) {
        char expected[256];
        c.library(expected, sizeof expected);
        pnd::LongText text;
        EXPECT_TRUE(c.ours(text)) << c.format;
        EXPECT_STREQ(expected, text.c_str()) << c.format;
    }
    pnd::LongText text;
    EXPECT_TRUE(text.format("%p %p", (void*)nullptr, (void*)0x1f));
    EXPECT_STREQ("(nil) 0x1f", text.c_str());
}

TEST(UtilTextFormat, ATextThatDoesNotFitIsCutAndSaidSo) {
    char out[6];
    EXPECT_FALSE(pnd::formatText(out, sizeof out, "%s", "abcdefgh"));
    EXPECT_STREQ("abcde", out);
    // An exact fit is no cut: five characters and the terminator fill all six bytes.
    EXPECT_TRUE(pnd::formatText(out, sizeof out, "%s", "abcde"));
    EXPECT_STREQ("abcde", out);
    EXPECT_FALSE(pnd::formatText(out, sizeof out, "%d", -123456));
    EXPECT_STREQ("-1234", out);
    // The number takes four of the five places, which leaves one for the x.
    EXPECT_FALSE(pnd::formatText(out, sizeof out, "%04d%s", 7, "xy"));
    EXPECT_STREQ("0007x", out);

    // With one byte there is room for the terminator alone, so only an empty result fits.
    char one[1] = {'x'};
    EXPECT_FALSE(pnd::formatText(one, sizeof one, "%s", "a"));
    EXPECT_STREQ("", one);
    EXPECT_TRUE(pnd::formatText(one, sizeof one, "%s", ""));

    // The prefix and the dot take 4 of the 20 places, so 16 of the 20 appended characters are
    // kept, up to f.
    pnd::VersionText family("1.2");
    EXPECT_FALSE(family.appendFormat(".%s", "0123456789abcdefghij"));
    EXPECT_STREQ("1.2.0123456789abcdef", family.c_str());
    EXPECT_EQ(20u, family.size());
}

}  // namespace
