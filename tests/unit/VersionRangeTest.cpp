// The version rule that every step shares: the bounds of the control file
// against the versions that runtimes report, and the order of two versions.
#include "jvm/VersionRange.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

// The first three texts go to the VersionRange constructor in this order and the fourth to
// contains. Cases are brace-initialised by position, so swapping two fields would still compile
// and silently change what every case means. An empty bound is an open one.
struct BoundCase {
    const char* required;
    const char* min;
    const char* max;
    const char* version;
    bool accepted;
};

// GoogleTest finds this by argument-dependent lookup and prints a failing parameter with it, so it
// has to stay in the namespace of BoundCase.
void PrintTo(const BoundCase& c, std::ostream* os) {
    *os << "req=" << c.required << " min=" << c.min << " max=" << c.max << " ver=" << c.version;
}

class VersionRangeBounds : public ::testing::TestWithParam<BoundCase> {};

// One body serves the three suites below. The message quotes each text, so that an empty bound can
// be told from a blank one in a failure.
TEST_P(VersionRangeBounds, ComparePartsAsNumbersAsFarAsTheBoundGoes) {
    const BoundCase& c = GetParam();
    EXPECT_EQ(c.accepted, pnd::VersionRange(c.required, c.min, c.max).contains(c.version))
        << "required '" << c.required << "' min '" << c.min << "' max '" << c.max << "' version '"
        << c.version << "'";
}

// Comparison stops at the last part of the required version. "1.2" takes "1.2.2_005" because 1 and
// 2 match and the rest is not looked at, while "1.1.8" refuses "1.1.80" because the third parts
// are 8 and 80. A part that the reported version lacks counts as zero: "9" meets "9.0.0" but not
// "9.0.4". A part with letters needs only to begin alike, ignoring case, so "_B" takes "_b05".
INSTANTIATE_TEST_SUITE_P(
    Required, VersionRangeBounds,
    ::testing::Values(
        // The version must equal the required one as far as it goes; the
        // minimum and maximum play no part then.
        BoundCase{"1.2", "", "", "1.2", true}, BoundCase{"1.2", "", "", "1.2.2", true},
        BoundCase{"1.2", "", "", "1.2.2_005", true}, BoundCase{"1.2", "", "", "1.3", false},
        BoundCase{"1.2.2", "", "", "1.2", false}, BoundCase{"1.2", "1.5", "1.1", "1.2", true},
        BoundCase{"1.2.2_B", "", "", "1.2.2_b05", true},
        BoundCase{"1.1.8", "", "", "1.1.8", true}, BoundCase{"1.1.8", "", "", "1.1.80", false},
        BoundCase{"1.8.0_5", "", "", "1.8.0_5", true},
        BoundCase{"1.8.0_5", "", "", "1.8.0_51", false},
        BoundCase{"1.8.0_05", "", "", "1.8.0_5", true},
        BoundCase{"1", "", "", "17.0.10", false}, BoundCase{"11", "", "", "11.0.2", true},
        BoundCase{"11", "", "", "1.1.8", false}, BoundCase{"9.0.0", "", "", "9", true},
        BoundCase{"9.0.4", "", "", "9", false}, BoundCase{"21", "", "", "21", true}));

// The first differing part decides, by value and not by its text: 1.8.0_5 is below 1.8.0_40 since
// 5 < 40, though "5" sorts after "4". In the text cases "b" comes before "ea", so 17-b is below
// 17-ea.
INSTANTIATE_TEST_SUITE_P(
    Minimum, VersionRangeBounds,
    ::testing::Values(
        BoundCase{"", "1.1.8", "", "1.1.8", true}, BoundCase{"", "1.1.8", "", "1.2", true},
        BoundCase{"", "1.1.8", "", "1.2.2", true}, BoundCase{"", "1.1.8", "", "1.1", false},
        BoundCase{"", "1.1.8", "", "1.1.7", false}, BoundCase{"", "1.1.8", "", "1.1.10", true},
        BoundCase{"", "1.1.8", "", "11", true},
        BoundCase{"", "1.8.0_40", "", "1.8.0_5", false},
        BoundCase{"", "1.8.0_40", "", "1.8.0_40", true},
        BoundCase{"", "1.8.0_5", "", "1.8.0_40", true},
        BoundCase{"", "1.6.0_5", "", "1.6.0_45", true},
        BoundCase{"", "9", "", "9.0.4", true}, BoundCase{"", "9", "", "11.0.2", true},
        BoundCase{"", "9.0.4", "", "9", false},
        BoundCase{"", "11", "", "9", false}, BoundCase{"", "11", "", "9.0.4", false},
        BoundCase{"", "11", "", "1.8.0_40", false}, BoundCase{"", "11", "", "11", true},
        BoundCase{"", "11", "", "11.0.2", true}, BoundCase{"", "11", "", "17.0.10", true},
        BoundCase{"", "11", "", "21", true}, BoundCase{"", "17.0.2", "", "17.0.10", true},
        BoundCase{"", "17.0.10", "", "17.0.2", false},
        // A run of digits longer than any machine number is still a number.
        BoundCase{"", "4294967296", "", "4294967300", true},
        BoundCase{"", "4294967300", "", "4294967296", false},
        BoundCase{"", "17", "", "99999999999999999999999", true},
        // Parts that are not numbers are compared as text, ignoring case.
        BoundCase{"", "17-EA", "", "17-ea", true}, BoundCase{"", "17-ea", "", "17-b", false},
        BoundCase{"", "v1.8", "", "1.8.0_391", false}));

// A maximum also ends the comparison at its own last part, so it admits every later update of that
// release: 1.3 takes 1.3.1 and 11 takes 11.0.2. It refuses 1.10, whose second part is 10 and not 1
// followed by a zero.
INSTANTIATE_TEST_SUITE_P(
    Maximum, VersionRangeBounds,
    ::testing::Values(
        BoundCase{"", "", "1.3", "1.3", true}, BoundCase{"", "", "1.3", "1.3.1", true},
        BoundCase{"", "", "1.3", "1.4", false}, BoundCase{"", "", "1.3", "1.10", false},
        BoundCase{"", "1.2", "1.3", "1.2.9", true}, BoundCase{"", "1.2", "1.3", "1.1.9", false},
        BoundCase{"", "", "1.8", "1.8.0_40", true}, BoundCase{"", "", "1.8", "9", false},
        BoundCase{"", "", "1.8.0_5", "1.8.0_40", false},
        BoundCase{"", "", "1.8.0_5", "1.8.0_5", true},
        BoundCase{"", "", "1.8.0_40", "1.8.0_5", true},
        BoundCase{"", "", "11", "9", true}, BoundCase{"", "", "11", "9.0.4", true},
        BoundCase{"", "", "11", "11.0.2", true}, BoundCase{"", "", "11", "17.0.10", false},
        BoundCase{"", "", "17", "17.0.10", true}, BoundCase{"", "", "17", "21", false},
        BoundCase{"", "1.8", "11", "1.2", false}, BoundCase{"", "1.8", "11", "1.8.0_40", true},
        BoundCase{"", "1.8", "11", "11.0.2", true}, BoundCase{"", "1.8", "11", "21", false},
        // No version is both at least 1.8.0_40 and at most 1.8.0_5, nor 11 and 8.
        BoundCase{"", "1.8.0_40", "1.8.0_5", "1.8.0_5", false},
        BoundCase{"", "1.8.0_40", "1.8.0_5", "1.8.0_40", false},
        BoundCase{"", "11", "8", "9.0.4", false}, BoundCase{"", "11", "8", "11.0.2", false},
        // Open bounds take everything.
        BoundCase{"", "", "", "0.1", true}, BoundCase{"", "", "", "17.0.15", true},
        BoundCase{"", "", "", "", true}));

// A version known before the runtime runs (a registry key's name, a release
// file's line) is the start of the version it reports: it may lie in the
// range when some version that begins with it does.
class VersionRangeKnownVersion : public ::testing::TestWithParam<BoundCase> {};

TEST_P(VersionRangeKnownVersion, MayLieInTheRangeWhenAVersionBeginningWithItDoes) {
    const BoundCase& c = GetParam();
    EXPECT_EQ(c.accepted, pnd::VersionRange(c.required, c.min, c.max).mayContain(c.version))
        << "required '" << c.required << "' min '" << c.min << "' max '" << c.max << "' known '"
        << c.version << "'";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VersionRangeKnownVersion,
    ::testing::Values(
        // A family may hold a version within tighter bounds than its own.
        BoundCase{"", "17.0.5", "17.0.9", "17", true},
        BoundCase{"", "17.0.5", "", "17.0", true},
        BoundCase{"", "17.0.5", "", "17.0.2", false},
        BoundCase{"", "17", "17", "17.0.9", true}, BoundCase{"", "17", "17", "21.0.1", false},
        BoundCase{"", "17", "17", "11.0.21", false}, BoundCase{"", "17", "17", "1.8.0_391", false},
        BoundCase{"", "9", "11", "9.0.4", true}, BoundCase{"", "9", "11", "17", false},
        BoundCase{"", "", "11", "1.8.0_391", true}, BoundCase{"", "", "11", "21", false},
        BoundCase{"", "11", "", "21.0.1.12", true}, BoundCase{"", "12", "16", "11.0.21.9", false},
        BoundCase{"", "1.8.0_40", "", "1.8.0_5", false}, BoundCase{"", "1.8", "1.8", "1.8", true},
        // Shorter or longer than the required version, it must agree as far as both go.
        BoundCase{"17", "", "", "17.0.9", true}, BoundCase{"17.0.9", "", "", "17", true},
        BoundCase{"17.0.9", "", "", "17.0.2", false}, BoundCase{"17", "", "", "1.7", false},
        BoundCase{"1.8", "", "", "1.8.0_391", true}, BoundCase{"1.8", "", "", "18", false},
        // Open bounds take everything.
        BoundCase{"", "", "", "0", true}, BoundCase{"", "", "", "21", true}));

// Here both versions are compared to their ends, unlike with a bound. So 1.8 is older than
// 1.8.0_5, although a maximum of 1.8 would accept that update.
TEST(VersionOrder, ComparesPartByPartAsNumbers) {
    struct Case {
        const char* older;
        const char* newer;
    } cases[] = {
        {"1.1.8", "1.2"},         {"1.2", "1.8.0_5"},          {"1.8.0_5", "1.8.0_40"},
        {"1.8.0_391", "9"},       {"9", "9.0.4"},              {"9.0.4", "11"},
        {"11", "11.0.2"},         {"11.0.2", "17.0.10"},       {"17.0.2", "17.0.10"},
        {"17.0.10", "21"},        {"9", "10"},                 {"1.8", "1.8.0_5"},
        {"", "1.1"},              {"4294967296", "4294967300"}, {"21", "99999999999999999999999"},
        {"99999999999999999998", "99999999999999999999"},
    };
    // Each pair is checked both ways round, as the order has to be antisymmetric. Only the sign of
    // the result is relied on, not its size.
    for (const Case& c : cases) {
        EXPECT_LT(pnd::compareVersions(c.older, c.newer), 0) << c.older << " " << c.newer;
        EXPECT_GT(pnd::compareVersions(c.newer, c.older), 0) << c.newer << " " << c.older;
    }
    // Equal does not mean identical text: missing parts count as zero, leading zeros are dropped
    // and case is ignored.
    const char* same[][2] = {{"17.0.2", "17.0.2"}, {"", ""},          {"9", "9.0.0"},
                             {"1.8.0_05", "1.8.0_5"}, {"17-EA", "17-ea"}, {"007", "7"}};
    for (const auto& pair : same) {
        EXPECT_EQ(0, pnd::compareVersions(pair[0], pair[1])) << pair[0] << " " << pair[1];
        EXPECT_EQ(0, pnd::compareVersions(pair[1], pair[0])) << pair[1] << " " << pair[0];
    }
}

}  // namespace
