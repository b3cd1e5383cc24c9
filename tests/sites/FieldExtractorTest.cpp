/*
 * Checks three field parsers whose results are QHash maps of strings, plus the cleaning done by
 * GetValue. CParserURL splits an address at its first '?' into "_url" and query pairs, and
 * CParserJSON reads pairs between the first '{' and the following '}'. Both split literally, with
 * no percent-decoding and no handling of quotes, and JSON values keep their quotes until GetValue
 * strips them. Results are compared as sorted text through Dump, so hash order never matters. A
 * URL parse replaces all entries, while a JSON parse merges into the existing ones.
 */
#include "sites/FieldExtractor.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Fields = QHash<QString, QString>;

// Sorted and quoted, so a failure shows exactly which entry differs.
std::string Dump(const Fields& fields)
{
    // Sorting the keys makes equal maps print identical text. Since every key is printed, a
    // missing entry and an empty value show differently.
    QStringList keys = fields.keys();
    std::sort(keys.begin(), keys.end());
    std::string out;
    for (const QString& key : keys)
        out += "[" + key.toStdString() + "]=[" + fields.value(key).toStdString() + "] ";
    return out;
}

struct UrlCase {
    const char* name;
    QString text;
    bool isUrl;
    Fields expected;
};

TEST(ParserUrlTest, SplitsAddressAndQuery)
{
    // Each item is split at its first '='. An item without '=' keeps an empty value, while empty
    // items and empty keys are dropped, and a repeated key keeps its last value. With isUrl false,
    // no "_url" entry is made and '?' is just part of a key.
    const std::vector<UrlCase> cases = {
        {"address without query", "http://host/watch", true, {{"_url", "http://host/watch"}}},
        {"empty address", "", true, {{"_url", ""}}},
        {"empty query", "", false, {}},
        {"question mark first", "?a=1&b=2", true, {{"_url", ""}, {"a", "1"}, {"b", "2"}}},
        {"bare question mark", "http://host/p?", true, {{"_url", "http://host/p"}}},
        {"odd items", "http://host/p?a=1&b&d=x=y&=z&&a=2", true,
         {{"_url", "http://host/p"}, {"a", "2"}, {"b", ""}, {"d", "x=y"}}},
        {"later question marks are plain", "http://host/p?x=1?y=2&z?=3", true,
         {{"_url", "http://host/p"}, {"x", "1?y=2"}, {"z?", "3"}}},
        {"no decoding", "http://host/p?q=%41+b&amp;name=v", true,
         {{"_url", "http://host/p"}, {"q", "%41+b"}, {"amp;name", "v"}}},
        {"query only keeps question marks", "x?y=1&t", false, {{"x?y", "1"}, {"t", ""}}},
        {"no trimming", " a = 1 & b", false, {{" a ", " 1 "}, {" b", ""}}},
        {"keys are case sensitive", "id=1&ID=2", false, {{"id", "1"}, {"ID", "2"}}},
    };
    for (const UrlCase& c : cases) {
        SCOPED_TRACE(c.name);
        CParserURL parser;
        parser.Parse(c.text, c.isUrl);
        EXPECT_EQ(Dump(parser), Dump(c.expected));
    }
}

// A URL parse clears the map first, so "old" disappears, and a non-URL parse removes even "_url".
TEST(ParserUrlTest, ReparseDropsOldEntries)
{
    // The one-argument constructor parses its text as an address, since "_url" appears.
    CParserURL parser(QStringLiteral("http://host/a?old=1&keep=2"));
    EXPECT_EQ(Dump(parser), Dump({{"_url", "http://host/a"}, {"old", "1"}, {"keep", "2"}}));

    parser.Parse(QStringLiteral("http://host/b?keep=3"), true);
    EXPECT_EQ(Dump(parser), Dump({{"_url", "http://host/b"}, {"keep", "3"}}));

    parser.Parse(QStringLiteral("fresh=4"), false);
    EXPECT_EQ(Dump(parser), Dump({{"fresh", "4"}}));
}

struct JsonCase {
    const char* name;
    QString text;
    Fields expected;
};

// Items split at every comma, even inside quotes, and each key and value splits at the first
// colon. ASCII blanks are trimmed from both sides, quote runs are removed only from the ends of
// keys, and values keep their quotes. An item with an empty key, an empty value or no colon is
// dropped. The empty-key check comes before quotes are stripped, so a key made only of quotes
// survives as the empty string.
TEST(ParserJsonTest, ReadsPairsBetweenFirstBraces)
{
    const std::vector<JsonCase> cases = {
        {"comma inside quotes cuts the value", "{'k': 'red, green', 'n': 5}",
         {{"k", "'red"}, {"n", "5"}}},
        {"text around the braces ignored", "var cfg = {\"a\": \"1\"}; later {b: 2}",
         {{"a", "\"1\""}}},
        {"closing brace first", "} {a: 1}", {}},
        {"no opening brace", "a: 1}", {}},
        {"no closing brace", "{a: 1", {}},
        {"empty object", "{}", {}},
        {"colon inside the value", "{ 'key' : 'a:b' }", {{"key", "'a:b'"}}},
        {"address as value", "{url: http://host/v.flv}", {{"url", "http://host/v.flv"}}},
        {"nested object ends at first closing brace", "{a: {b: 1}, c: 2}", {{"a", "{b: 1"}}},
        {"key of only quotes", "{'\"': x}", {{"", "x"}}},
        {"quote runs stripped from key ends only", "{\"'a'\": 1, 'b\"': 2, \"c'd\": 3}",
         {{"a", "1"}, {"b", "2"}, {"c'd", "3"}}},
        {"empty key, empty value and no colon dropped", "{: 1, a:, b 2, ,c : d}",
         {{"c", "d"}}},
        {"ASCII blanks trimmed", "{\t\n a \r\v\f: \n 1 \t}", {{"a", "1"}}},
        {"other spaces kept", QStringLiteral("{a:\u00A0x}"), {{"a", QStringLiteral("\u00A0x")}}},
        {"later duplicate wins", "{a: 1, a: 2}", {{"a", "2"}}},
    };
    for (const JsonCase& c : cases) {
        SCOPED_TRACE(c.name);
        CParserJSON parser;
        parser.Parse(c.text);
        EXPECT_EQ(Dump(parser), Dump(c.expected));
    }
}

// Keys from the first parse stay, and matching keys take the new values. Text with no braces
// leaves the map as it was.
TEST(ParserJsonTest, ReparseKeepsOldKeys)
{
    CParserJSON parser(QStringLiteral("{a: 1, b: 2}"));
    parser.Parse(QStringLiteral("{b: 3, c: 4}"));
    EXPECT_EQ(Dump(parser), Dump({{"a", "1"}, {"b", "3"}, {"c", "4"}}));

    parser.Parse(QStringLiteral("no object here"));
    EXPECT_EQ(Dump(parser), Dump({{"a", "1"}, {"b", "3"}, {"c", "4"}}));
}

// Escaped line feeds become real line feeds and quote runs are stripped from both ends; other
// escapes and blanks are left as they are. A leading blank or line feed therefore shields the
// quote after it from stripping. The stored value itself stays raw.
TEST(FieldExtractorTest, GetValueCleansStoredValue)
{
    struct Case {
        const char* name;
        QString stored;
        QString expected;
    };
    const std::vector<Case> cases = {
        {"escaped line feed", "\"line1\\nline2\"", "line1\nline2"},
        {"single quote at one end", "'red", "red"},
        {"mixed quote runs", "\"'mixed'\"'", "mixed"},
        {"inner quote kept", "\"it's\"", "it's"},
        {"only quotes", "'\"'", ""},
        {"blanks not trimmed", " \"x\" ", " \"x\" "},
        {"other escapes kept", "a\\tb\\\"", "a\\tb\\"},
        {"line feed shields a quote", "\\n\"q\"", "\n\"q"},
        {"quoted escape alone", "\"\\n\"", "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFieldExtractor fields;
        fields.insert(QStringLiteral("k"), c.stored);
        EXPECT_EQ(fields.GetValue(QStringLiteral("k")), c.expected);
        EXPECT_EQ(fields.value(QStringLiteral("k")), c.stored);
    }
}

// Unlike QHash::operator[], GetValue on a missing key adds no entry. The lookup is case sensitive,
// so "K" misses.
TEST(FieldExtractorTest, GetValueOfMissingKeyAddsNothing)
{
    CParserJSON parser(QStringLiteral("{'k': 'red, green', 'n': 5}"));
    // A fatal check here stops the test early, because the later lookups assume both items parsed.
    ASSERT_EQ(parser.size(), 2);
    EXPECT_EQ(parser.GetValue(QStringLiteral("k")), QStringLiteral("red"));
    EXPECT_EQ(parser.GetValue(QStringLiteral("n")), QStringLiteral("5"));

    EXPECT_TRUE(parser.GetValue(QStringLiteral("missing")).isEmpty());
    EXPECT_TRUE(parser.GetValue(QStringLiteral("K")).isEmpty());
    EXPECT_EQ(parser.size(), 2);
    EXPECT_FALSE(parser.contains(QStringLiteral("missing")));
}

}  // namespace
