// Pages are hostile input: a long run of separators or escapes must cost time
// in proportion to its length and give what the short form gives. The inputs
// are far beyond the 1 MiB page cap, so parsing that copies the rest of the
// text per item or per escape cannot end within the test's time limit.

#include "sites/FieldExtractor.h"
#include "sites/PageCuts.h"
#include "sites/UnescapeUrl.h"
#include "support/SitePages.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <algorithm>
#include <functional>

namespace {

constexpr qsizetype kRepeats = 8 * 1024 * 1024;

QString Repeated(const char* unit, qsizetype times)
{
    return QString::fromLatin1(unit).repeated(times);
}

QString Summary(const PageCut& cut)
{
    return cut.name.value_or(QStringLiteral("(none)")) + QStringLiteral(" | ") +
           cut.videoUrl.value_or(QStringLiteral("(none)"));
}

QString Summary(const CFieldExtractor& fields)
{
    QStringList pairs;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        pairs << it.key() + QLatin1Char('=') + it.value();
    std::sort(pairs.begin(), pairs.end());
    return pairs.join(QLatin1Char(' '));
}

struct LongInputCase {
    const char* name;
    // What the parser makes of the input built with n repeats.
    std::function<QString(qsizetype n)> parse;
    std::function<QString(qsizetype n)> expected;
};

void PrintTo(const LongInputCase& c, std::ostream* os)
{
    *os << c.name;
}

QString MetaCafe(const QString& flashvars)
{
    return QString::fromStdString(MetaCafePage("Clip", flashvars.toStdString()));
}

const LongInputCase kLongInputs[] = {
    {"PornoTubeAnswerOfAmpersands",
     [](qsizetype n) { return Summary(CutPornoTubeAnswer(QString(n, u'&'))); },
     [](qsizetype) { return Summary(CutPornoTubeAnswer(QString())); }},
    {"MetaCafeVariablesOfOnePairRepeated",
     [](qsizetype n) {
         return Summary(CutMetaCafePage(MetaCafe("mediaURL=http%3A%2F%2Fv.example%2Fa.flv&" +
                                                 Repeated("a&", n))));
     },
     [](qsizetype) { return QStringLiteral("MetaCafe  - Clip | http://v.example/a.flv"); }},
    {"QueryOfEmptyValues",
     [](qsizetype n) {
         CParserURL fields;
         fields.Parse(QStringLiteral("http://x/?") + Repeated("k=&", n) + QStringLiteral("last=1"), true);
         return Summary(fields);
     },
     [](qsizetype) { return QStringLiteral("_url=http://x/ k= last=1"); }},
    {"ObjectOfEmptyItems",
     [](qsizetype n) {
         return Summary(CParserJSON(QLatin1Char('{') + QString(n, u',') + QStringLiteral("'a': 1}")));
     },
     [](qsizetype) { return QStringLiteral("a=1"); }},
    {"EscapedSlashes", [](qsizetype n) { return UnescapeUrl(Repeated("%2F", n)); },
     [](qsizetype n) { return QString(n, u'/'); }},
    {"EscapedUtf8Pairs", [](qsizetype n) { return UnescapeUrl(Repeated("%C3%A9", n / 2)); },
     [](qsizetype n) { return QString(n / 2, QChar(0xE9)); }},
    // A letter's escape followed by plain text stays as it is.
    {"EscapesLeftAlone", [](qsizetype n) { return UnescapeUrl(Repeated("%41x", n)); },
     [](qsizetype n) { return Repeated("%41x", n); }},
};

class LongInputTest : public ::testing::TestWithParam<LongInputCase> {};

TEST_P(LongInputTest, GivesWhatTheShortFormGives)
{
    const QString result = GetParam().parse(kRepeats);
    const QString expected = GetParam().expected(kRepeats);
    ASSERT_EQ(result.size(), expected.size());
    EXPECT_TRUE(result == expected);
}

INSTANTIATE_TEST_SUITE_P(Parsers, LongInputTest, ::testing::ValuesIn(kLongInputs),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
