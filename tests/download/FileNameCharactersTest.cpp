// Which characters an output file name keeps, one by one. Names come from
// page titles, link paths and the user's own file names alike: any change to
// the kept set must fail here.

#include "download/AviName.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Written out, not derived from the program's own list.
const QString kKept =
    QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 -_!()[].");

struct CharacterCase {
    std::string name;
    QString character;
    bool kept;
};

std::vector<CharacterCase> KeptCharacters()
{
    const std::pair<QChar, const char*> punctuation[] = {
        {u' ', "Space"},         {u'-', "Hyphen"},       {u'_', "Underscore"},
        {u'!', "Exclamation"},   {u'(', "OpenParen"},    {u')', "CloseParen"},
        {u'[', "OpenBracket"},   {u']', "CloseBracket"}, {u'.', "FullStop"},
    };
    std::vector<CharacterCase> cases;
    for (const QChar c : kKept) {
        std::string name = "Keeps_" + QString(c).toStdString();
        for (const auto& [mark, markName] : punctuation) {
            if (c == mark)
                name = std::string("Keeps") + markName;
        }
        cases.push_back({name, QString(c), true});
    }
    return cases;
}

std::vector<CharacterCase> DroppedCharacters()
{
    return {
        {"Apostrophe", "'", false},
        {"DoubleQuote", "\"", false},
        {"CurlyDoubleQuotes", QStringLiteral("\u201C\u201D"), false},
        {"CurlySingleQuotes", QStringLiteral("\u2018\u2019"), false},
        {"Slash", "/", false},
        {"Backslash", "\\", false},
        {"Colon", ":", false},
        {"Asterisk", "*", false},
        {"QuestionMark", "?", false},
        {"LessThan", "<", false},
        {"GreaterThan", ">", false},
        {"Pipe", "|", false},
        {"LonePercent", "%", false},
        {"Ampersand", "&", false},
        {"Semicolon", ";", false},
        {"Comma", ",", false},
        {"Hash", "#", false},
        {"Nul", QString(QChar(0)), false},
        {"Tab", "\t", false},
        {"LineFeed", "\n", false},
        {"CarriageReturn", "\r", false},
        {"Escape", QString(QChar(0x1B)), false},
        {"Delete", QString(QChar(0x7F)), false},
        {"NoBreakSpace", QString(QChar(0xA0)), false},
        {"AccentedLatin", QStringLiteral("\u00E9\u00C9\u00FC"), false},
        {"Cyrillic", QStringLiteral("\u0416"), false},
        {"Japanese", QStringLiteral("\u732B"), false},
        {"FullWidthLetterAndDigit", QStringLiteral("\uFF21\uFF11"), false},
        {"OutsideTheBasicPlane", QStringLiteral("\U0001F600"), false},
    };
}

class FileNameCharacterTest : public ::testing::Test {
protected:
    QString Name(const QString& title)
    {
        return AviFileName(title);
    }
};

// One table, one case a row: a ctest entry each would cost a process a row.
TEST_F(FileNameCharacterTest, EachIsKeptOrDropped)
{
    std::vector<CharacterCase> cases = KeptCharacters();
    for (CharacterCase& dropped : DroppedCharacters())
        cases.push_back(std::move(dropped));
    for (const CharacterCase& c : cases) {
        EXPECT_EQ(Name("a" + c.character + "b"), (c.kept ? "a" + c.character + "b" : QStringLiteral("ab")) + ".avi")
            << c.name;
        // Alone it is the whole name, or nothing is left of it.
        EXPECT_EQ(Name(c.character), (c.kept ? c.character : QStringLiteral("downloaded")) + ".avi") << c.name;
    }
}

// Every other character of the basic plane goes, so nothing joins the set
// unnoticed.
TEST_F(FileNameCharacterTest, NothingElseIsKept)
{
    QString all;
    for (char16_t unit = 1; unit < 0xD800; ++unit)
        all += QChar(unit);
    for (char32_t unit = 0xE000; unit <= 0xFFFF; ++unit)
        all += QChar(static_cast<char16_t>(unit));
    QString expected;
    for (const QChar c : all) {
        if (kKept.contains(c))
            expected += c;
    }
    ASSERT_EQ(expected.size(), kKept.size());
    EXPECT_EQ(Name(all), expected + ".avi");
}

}  // namespace
