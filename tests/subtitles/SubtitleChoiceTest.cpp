// Which of a page's subtitles are fetched: the language by the user's list
// (or the desktop's language, then English), written subtitles before
// automatic captions, and the best format FFmpeg reads; and the maps read
// from yt-dlp's answer.
#include "subtitles/PageSubtitlesReader.h"
#include "extractor/FormatCheck.h"
#include "subtitles/SubtitleChoice.h"

#include <gtest/gtest.h>

namespace {

// Each format's address ends in its extension, so a chosen format can be told apart. The protocol
// defaults to https.
PageFormat Format(const QString& extension, const QString& protocol = QStringLiteral("https"))
{
    PageFormat format;
    format.extension = extension;
    format.protocol = protocol;
    format.address = QStringLiteral("https://cdn.example/") + extension;
    return format;
}

// A page with written English (in every format YouTube offers) and German
// subtitles in formats FFmpeg cannot read, and automatic captions in French,
// British English and original English.
PageSubtitles Page()
{
    PageSubtitles page;
    page.written.insert(QStringLiteral("en"), {Format("json3"), Format("srv3"), Format("ttml"),
                                               Format("srt"), Format("vtt")});
    page.written.insert(QStringLiteral("de"), {Format("ttml"), Format("json3")});
    // The pt-BR entry pits an "ass" file against a vtt served over m3u8_native.
    page.written.insert(QStringLiteral("pt-BR"), {Format("ass"), Format("vtt", "m3u8_native")});
    page.automatic.insert(QStringLiteral("fr"), {Format("srv1"), Format("vtt")});
    page.automatic.insert(QStringLiteral("en-GB"), {Format("vtt")});
    page.automatic.insert(QStringLiteral("en-orig"), {Format("vtt")});
    page.automatic.insert(QStringLiteral("de"), {Format("srt")});
    return page;
}

// In this table "vtt" wins over "srt" for written "en", and "eng" matches "en". Written subtitles
// anywhere in the list beat automatic ones, even against an exact automatic key such as "en-GB".
// "pt" reaches "pt-BR", whose vtt is chosen despite its m3u8_native protocol.
TEST(SubtitleChoice, LanguageAndFormatTable)
{
    const struct {
        const char* name;
        QStringList languages;
        bool automatic;
        const char* language;  // nullptr: nothing chosen
        const char* extension;
        bool fromAutomatic;
        const char* protocol;
    } cases[] = {
        {"written in the first language", {"en", "fr"}, true, "en", "vtt", false, "https"},
        {"ISO 639-2 code", {"eng"}, true, "en", "vtt", false, "https"},
        {"written anywhere in the list beats automatic", {"fr", "en"}, true, "en", "vtt", false, "https"},
        {"unreadable written ones do not count", {"de"}, true, "de", "srt", true, "https"},
        {"automatic when nothing written matches", {"fr"}, true, "fr", "vtt", true, "https"},
        {"automatic off", {"fr"}, false, nullptr, nullptr, false, nullptr},
        {"region from the language", {"pt"}, true, "pt-BR", "vtt", false, "m3u8_native"},
        {"exact key before its language", {"en-GB"}, true, "en", "vtt", false, "https"},
        {"none in the list", {"ja", "ko"}, true, nullptr, nullptr, false, nullptr},
        {"empty list", {}, true, nullptr, nullptr, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Page() is rebuilt for every case, so no case can see another's changes.
        const std::optional<SubtitleChoice> choice = ChooseSubtitles(Page(), c.languages, c.automatic);
        if (!c.language) {
            // gtest builds the streamed message only when the expectation fails, that is when a
            // choice exists, so the dereference there has a value behind it.
            EXPECT_FALSE(choice.has_value()) << choice->language.toStdString();
            continue;
        }
        ASSERT_TRUE(choice.has_value());
        EXPECT_EQ(choice->language, c.language);
        EXPECT_EQ(choice->format.extension, c.extension);
        EXPECT_EQ(choice->format.protocol, c.protocol);
        EXPECT_EQ(choice->automatic, c.fromAutomatic);
    }
}

// Within one map the key that is the code itself wins over the other keys of
// its language, whatever their order.
TEST(SubtitleChoice, ExactKeyWinsWithinOneMap)
{
    // "en" is inserted last, so the exact-key rule, not the order of insertion, picks it. "en_gb"
    // reaching "en-GB" shows that case and the separator are normalised.
    PageSubtitles page;
    page.automatic.insert(QStringLiteral("en-GB"), {Format("vtt")});
    page.automatic.insert(QStringLiteral("en-orig"), {Format("srt")});
    page.automatic.insert(QStringLiteral("en"), {Format("ass")});
    const struct {
        const char* wanted;
        const char* key;
    } cases[] = {{"en-GB", "en-GB"}, {"en", "en"}, {"en-orig", "en-orig"}, {"en_gb", "en-GB"}};
    for (const auto& c : cases) {
        const auto choice = ChooseSubtitles(page, {QString::fromLatin1(c.wanted)}, true);
        ASSERT_TRUE(choice.has_value()) << c.wanted;
        EXPECT_EQ(choice->language, c.key) << c.wanted;
    }
}

// A stored list is trimmed, loses blanks and case-insensitive duplicates ("FR" after "fr"), and
// then the desktop language is ignored. An empty list gives the desktop language and then English,
// with "en" listed only once.
TEST(SubtitleChoice, PreferredLanguagesFromTheSettingsOrTheDesktop)
{
    const struct {
        QStringList stored;
        const char* desktop;
        QStringList expected;
    } cases[] = {
        {{}, "de", {"de", "en"}},
        {{}, "en", {"en"}},
        {{" fr ", "", "de", "FR"}, "ru", {"fr", "de"}},
        {{"pt-BR"}, "en", {"pt-BR"}},
    };
    for (const auto& c : cases) {
        SubtitleSettings settings;
        settings.languages = c.stored;
        EXPECT_EQ(PreferredLanguages(settings, QString::fromLatin1(c.desktop)), c.expected)
            << c.stored.join(',').toStdString() << " on " << c.desktop;
    }
    SubtitleSettings settings;
    settings.encoding = "windows-1252";
    // The options take their languages from the same rules, the desktop language as
    // untaggedLanguage and the encoding unchanged.
    const SubtitleOptions options = SubtitleOptionsFor(settings, QStringLiteral("es"));
    EXPECT_EQ(options.languages, QStringList({"es", "en"}));
    EXPECT_EQ(options.untaggedLanguage, "es");
    EXPECT_EQ(options.encoding, "windows-1252");

    // A page's file names no language: it is the chosen one.
    const SubtitleOptions page = PageSubtitleOptions({QStringLiteral("pt-BR"), {}, true}, settings);
    // Only the chosen key is offered, and it also serves as the language of a file that names
    // none.
    EXPECT_EQ(page.languages, QStringList({"pt-BR"}));
    EXPECT_EQ(page.untaggedLanguage, "pt-BR");
    EXPECT_EQ(page.encoding, "windows-1252");
}

// yt-dlp's maps: each format with its address, extension and protocol, the
// video's headers where the format has none, unreadable entries left out.
TEST(PageSubtitlesReader, ReadsBothMapsWithTheVideosHeaders)
{
    // "de" has no protocol of its own and inherits the video's headers. The first "en" entry has
    // its own headers. The url-less "srt" entry, the string entry and the non-list "xx" are
    // dropped.
    const QByteArray answer = R"({
        "title": "Clip", "url": "https://media.example/v.mp4", "ext": "mp4",
        "http_headers": {"User-Agent": "UA/1", "Referer": "https://page.example/"},
        "subtitles": {
            "de": [{"ext": "vtt", "url": "https://media.example/de.vtt", "name": "Deutsch"}],
            "en": [{"ext": "vtt", "url": "https://media.example/en.m3u8", "protocol": "m3u8_native",
                    "http_headers": {"X-Own": "1"}},
                   {"ext": "srt"},
                   "not a format"],
            "xx": "not a list"
        },
        "automatic_captions": {
            "fr": [{"ext": "json3", "url": "https://media.example/fr.json3"},
                   {"ext": "vtt", "url": "https://media.example/fr.vtt"}]
        }
    })";
    const PageSubtitles page = ReadPageSubtitles(answer);
    ASSERT_EQ(page.written.keys(), QStringList({"de", "en"}));
    ASSERT_EQ(page.automatic.keys(), QStringList({"fr"}));

    const PageFormat& de = page.written["de"].at(0);
    EXPECT_EQ(de.address, "https://media.example/de.vtt");
    EXPECT_EQ(de.extension, "vtt");
    EXPECT_EQ(CheckFormat(de), FormatFit::Fetchable);
    EXPECT_TRUE(de.headers.contains("User-Agent: UA/1"));
    EXPECT_TRUE(de.headers.contains("Referer: https://page.example/"));

    // Only one of the three "en" entries survives reading.
    ASSERT_EQ(page.written["en"].size(), 1);
    const PageFormat& en = page.written["en"].at(0);
    EXPECT_NE(CheckFormat(en), FormatFit::Fetchable);
    // The format's own headers replace the video's rather than adding to them.
    EXPECT_EQ(en.headers, QList<QByteArray>({"X-Own: 1"}));

    EXPECT_EQ(page.automatic["fr"].size(), 2);
    // Both French formats are kept, and the choice settles on the vtt address.
    const auto choice = ChooseSubtitles(page, {"fr"}, true);
    ASSERT_TRUE(choice.has_value());
    EXPECT_EQ(choice->format.address, "https://media.example/fr.vtt");
}

TEST(PageSubtitlesReader, AnswerWithoutSubtitlesGivesEmptyMaps)
{
    // A missing key, a non-object, broken JSON and empty or null maps all give empty maps rather
    // than an error.
    for (const QByteArray& answer : {QByteArray(R"({"url": "https://media.example/v.mp4"})"),
                                    QByteArray("null"), QByteArray("[1,2]"), QByteArray("{broken"),
                                    QByteArray(R"({"subtitles": {}, "automatic_captions": null})")}) {
        const PageSubtitles page = ReadPageSubtitles(answer);
        EXPECT_TRUE(page.written.isEmpty() && page.automatic.isEmpty()) << answer.toStdString();
    }
}

}  // namespace
