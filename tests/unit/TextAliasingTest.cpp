// A text used as an argument of its own operation: joining a directory's own
// text with a name, doubling a buffer. Each must act on the text as it was.
#include <gtest/gtest.h>

#include <string>

#include "base/Buffer.h"
#include "base/Text.h"

namespace {

// Passes pointers into a text or buffer back to that object's own format, append and set calls,
// then checks the result against the content from before the call. The fixed-size texts are also
// driven past their capacity, where the call must return false and keep the part that fits. The
// growing buffer is checked across reallocations as well.
TEST(UtilTextAliasing, FormatWithItsOwnText) {
    pnd::PathText path("C:\\Sets");
    EXPECT_TRUE(path.format("%s\\%s", path.c_str(), "pnd.control"));
    EXPECT_STREQ("C:\\Sets\\pnd.control", path.c_str());
    EXPECT_EQ(19u, path.size());

    // Room for 7 characters and the terminator: the full result <abcdabcd> has 10, so it is cut
    // after the second b.
    pnd::Text<8> small("abcd");
    EXPECT_FALSE(small.format("<%s%s>", small.c_str(), small.c_str()));
    EXPECT_STREQ("<abcdab", small.c_str());
}

TEST(UtilTextAliasing, AppendFormatWithItsOwnText) {
    pnd::LongText text("abc");
    EXPECT_TRUE(text.appendFormat("-%s", text.c_str()));
    EXPECT_STREQ("abc-abc", text.c_str());

    pnd::Text<6> small("abc");
    EXPECT_FALSE(small.appendFormat("%s", small.c_str()));
    EXPECT_STREQ("abcab", small.c_str());
}

TEST(UtilTextAliasing, AppendItsOwnText) {
    pnd::LongText text("abc");
    EXPECT_TRUE(text.append(text.c_str()));
    EXPECT_STREQ("abcabc", text.c_str());
    // Offset 4 of abcabc is the tail bc, which ends where the new characters start.
    EXPECT_TRUE(text.append(text.c_str() + 4));
    EXPECT_STREQ("abcabcbc", text.c_str());

    pnd::Text<6> small("abcd");
    EXPECT_FALSE(small.append(small.c_str()));
    EXPECT_STREQ("abcda", small.c_str());
}

TEST(UtilTextAliasing, SetFromItsOwnTail) {
    pnd::VersionText version("1.2.2_01");
    EXPECT_TRUE(version.set(version.c_str() + 4));
    EXPECT_STREQ("2_01", version.c_str());
    EXPECT_EQ(4u, version.size());
}

TEST(UtilBufferAliasing, AppendItsOwnTextWhileGrowing) {
    pnd::Buffer buffer;
    std::string expected(60, 'p');  // just under the first growth step
    ASSERT_TRUE(buffer.set(expected.c_str()));
    // Six doublings take 60 characters to 3840, so the storage must grow while the argument still
    // points into it.
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(buffer.append(buffer.c_str()));
        expected += expected;
    }
    EXPECT_EQ(expected, buffer.c_str());
    EXPECT_EQ(expected.size(), buffer.size());

    ASSERT_TRUE(buffer.set("a;b"));
    ASSERT_TRUE(buffer.append(buffer.c_str() + 1, 2));
    EXPECT_STREQ("a;b;b", buffer.c_str());
}

TEST(UtilBufferAliasing, SetFromItsOwnTail) {
    pnd::Buffer buffer;
    ASSERT_TRUE(buffer.set(".;install.jar;swingall.jar"));
    ASSERT_TRUE(buffer.set(buffer.c_str() + 2));
    EXPECT_STREQ("install.jar;swingall.jar", buffer.c_str());
    EXPECT_EQ(24u, buffer.size());
    // Source and destination are the same here; emptying the buffer before copying would lose the
    // text.
    ASSERT_TRUE(buffer.set(buffer.c_str()));
    EXPECT_STREQ("install.jar;swingall.jar", buffer.c_str());
}

}  // namespace
