/*
 * Table tests of UnescapeUrl. They cover which %XX escapes it decodes (reserved, unsafe and
 * control characters, hex in either case) and which it leaves as written (letters, the percent
 * sign itself, incomplete or non-hex escapes). They also cover two adjacent escapes read as one
 * two-byte UTF-8 character or U+FFFD, and a '%' in the last place, which throws invalid_argument.
 * Each instantiation groups one kind of case, named through PrintedCaseName.
 */
#include "sites/UnescapeUrl.h"
#include "support/CaseNames.h"

#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>

namespace {

struct UnescapeCase {
    const char* name;
    QString input;
    QString expected;
};

void PrintTo(const UnescapeCase& c, std::ostream* os)
{
    *os << c.name;
}

class UnescapeUrlTest : public testing::TestWithParam<UnescapeCase> {};

TEST_P(UnescapeUrlTest, Decodes)
{
    const UnescapeCase& c = GetParam();
    // The extra message shows both strings, so a failure shows exactly what was produced from
    // which input.
    const QString result = UnescapeUrl(c.input);
    EXPECT_EQ(result, c.expected) << "got " << result.toStdString() << " from "
                                  << c.input.toStdString();
}

// U+FFFD, the single character that any failed two-escape pair turns into.
const QString kReplacementChar = QString(QChar(0xFFFD));

// Both "%2F" and "%2f" decode, so hex digits are accepted in either case.
INSTANTIATE_TEST_SUITE_P(
    Reserved, UnescapeUrlTest,
    testing::Values(
        UnescapeCase{"slash", "a%2Fb", "a/b"},
        UnescapeCase{"lower case digits", "a%2fb", "a/b"},
        UnescapeCase{"scheme separator", "%3A%2F%2F", "://"},
        UnescapeCase{"query marks", "%3F%3D%26", "?=&"},
        UnescapeCase{"lower case equals", "%3d", "="},
        UnescapeCase{"rest of the reserved set", "%24%2B%2C%2E%3B%40%2D%5F%21%2A%28%29%27",
                     "$+,.;@-_!*()'"},
        UnescapeCase{"escaped stream address", "http%3A%2F%2Fhost%2Fpath%3Fa%3D1%26b%3D2",
                     "http://host/path?a=1&b=2"}),
    PrintedCaseName());

// %00 through %1E and %7F decode, while %1F is left as written. In "%0A%41" only the first escape
// decodes, and the output is not scanned again.
INSTANTIATE_TEST_SUITE_P(
    UnsafeAndControl, UnescapeUrlTest,
    testing::Values(
        UnescapeCase{"space", "%20", " "},
        UnescapeCase{"unsafe set", "%22%3C%3E%23%7B%7D%7C%5C%5E%7E%5B%5D%60", "\"<>#{}|\\^~[]`"},
        UnescapeCase{"line feed", "a%0Ab", "a\nb"},
        UnescapeCase{"zero byte", "%00", QString(QChar(0))},
        UnescapeCase{"last control char", "%1E", QString(QChar(0x1E))},
        UnescapeCase{"delete", "%7F", QString(QChar(0x7F))},
        UnescapeCase{"unit separator is not a control here", "%1Fx", "%1Fx"},
        UnescapeCase{"decoded char not rescanned", "%0A%41", "\n%41"}),
    PrintedCaseName());

// "%25" is never decoded, so "%2541" cannot turn into "%41" and then 'A'. A letter escape on its
// own, or an escape with a missing or non-hex digit, stays as text.
INSTANTIATE_TEST_SUITE_P(
    LeftAlone, UnescapeUrlTest,
    testing::Values(
        UnescapeCase{"no escapes", "http://host/a+b", "http://host/a+b"},
        UnescapeCase{"empty", "", ""},
        UnescapeCase{"letter at the end", "%41", "%41"},
        UnescapeCase{"letter before text", "%41b", "%41b"},
        UnescapeCase{"percent at the end", "%25", "%25"},
        UnescapeCase{"escaped percent not decoded twice", "%2541", "%2541"},
        UnescapeCase{"double percent", "%%41", "%%41"},
        UnescapeCase{"one digit at the end", "abc%4", "abc%4"},
        UnescapeCase{"one digit then escape", "%3%41", "%3%41"},
        UnescapeCase{"not hex", "%2G%zz", "%2G%zz"},
        UnescapeCase{"lone high byte", "%E9x", "%E9x"},
        UnescapeCase{"pair cut short", "%41%4", "%41%4"}),
    PrintedCaseName());

// Two escapes in a row are taken as one two-byte UTF-8 character; anything
// that is not one valid two-byte sequence still becomes one U+FFFD.
INSTANTIATE_TEST_SUITE_P(
    Pairs, UnescapeUrlTest,
    testing::Values(
        UnescapeCase{"e acute", "caf%C3%A9s", QStringLiteral("caf\u00E9s")},
        UnescapeCase{"cyrillic", "%D0%96", QStringLiteral("\u0416")},
        UnescapeCase{"two characters", "%C3%A9%C3%A9", QStringLiteral("\u00E9\u00E9")},
        UnescapeCase{"two letters", "%41%42", kReplacementChar},
        UnescapeCase{"escaped percent before escape", "%25%41", kReplacementChar},
        UnescapeCase{"overlong zero", "%C0%80", kReplacementChar},
        UnescapeCase{"bad continuation", "%C3%41", kReplacementChar},
        UnescapeCase{"three-byte lead", "%E2%82%AC", kReplacementChar + "%AC"},
        UnescapeCase{"lone continuation bytes", "%80%80x", kReplacementChar + "x"}),
    PrintedCaseName());

TEST(UnescapeUrlErrorTest, ThrowsOnPercentInLastPlace)
{
    // Each input ends in '%', after plain text, after a decoded escape or after a "%1F" that is
    // otherwise kept; all of them throw.
    for (const char* input : {"%", "abc%", "%41%", "%C3%", "%2F%", "%C3%A9%", "%1F%"}) {
        SCOPED_TRACE(input);
        EXPECT_THROW(UnescapeUrl(QString::fromUtf8(input)), std::invalid_argument);
    }
}

}  // namespace
