/*
 * Picks which of a page's subtitle tracks to fetch, and builds the converter's options for
 * subtitles. ChooseSubtitles searches the written map first, then the automatic one when allowed.
 * Both searches go through FirstIn, which walks the wanted languages in order and tries exact key
 * matches before same-language ones. FirstIn takes the first key for which BestFormat finds a
 * readable format. PreferredLanguages supplies those languages, and the two option builders differ
 * only in which languages they name.
 */
#include "subtitles/SubtitleChoice.h"

#include "convert/LanguageCode.h"
#include "extractor/FormatCheck.h"

#include <QLocale>

namespace {

// Text formats FFmpeg reads, best first.
const QStringList kReadable = {QStringLiteral("vtt"), QStringLiteral("srt"), QStringLiteral("ass"),
                               QStringLiteral("ssa")};

// The best readable format of a language's list; nothing when none is.
std::optional<PageFormat> BestFormat(const QList<PageFormat>& formats)
{
    std::optional<PageFormat> best;
    // bestRank is only read once best holds a format, so its starting value never decides
    // anything.
    qsizetype bestRank = 0;
    for (const PageFormat& format : formats) {
        const qsizetype kind = kReadable.indexOf(format.extension.toLower());
        // A format whose extension, in any case, is not in kReadable, or that has no address, is
        // never taken.
        if (kind < 0 || format.address.isEmpty())
            continue;
        // Plain HTTP before pieces within a kind.
        const qsizetype rank = kind * 2 + (CheckFormat(format) == FormatFit::Fetchable ? 0 : 1);
        // Rank is kind * 2, plus 1 when CheckFormat is not Fetchable, so the kind outweighs the
        // transport: a vtt in pieces ranks 1 and beats a plain srt at 2. The strict < keeps the
        // earliest of equal ranks, so yt-dlp's order breaks ties.
        if (!best || rank < bestRank) {
            best = format;
            bestRank = rank;
        }
    }
    return best;
}

std::optional<SubtitleChoice> FirstIn(const QMap<QString, QList<PageFormat>>& map,
                                      const QStringList& languages, bool automatic)
{
    // Languages are tried strictly in order: a later language is used only when no key of any
    // earlier one has a readable format.
    for (const QString& wanted : languages) {
        // The code itself, then any key of the same language.
        for (const bool exact : {true, false}) {
            // QMap iterates in key order, so among several keys that match, the alphabetically
            // first with a readable format wins.
            for (auto entry = map.cbegin(); entry != map.cend(); ++entry) {
                const bool matches =
                    exact ? language_code::Normalised(entry.key()) == language_code::Normalised(wanted)
                          : language_code::SameLanguage(entry.key(), wanted);
                if (!matches)
                    continue;
                // A matching key with no readable format does not end the search; the next key,
                // the inexact pass and then the next language are tried.
                if (const std::optional<PageFormat> format = BestFormat(entry.value()))
                    return SubtitleChoice{entry.key(), *format, automatic};
            }
        }
    }
    return std::nullopt;
}

}  // namespace

QString DesktopLanguage()
{
    const QLocale::Language language = QLocale::system().language();
    // C and AnyLanguage have no language code, so English stands in.
    if (language == QLocale::C || language == QLocale::AnyLanguage)
        return QStringLiteral("en");
    return QLocale::languageToCode(language);
}

QStringList PreferredLanguages(const SubtitleSettings& settings, const QString& desktopLanguage)
{
    QStringList languages;
    for (const QString& code : settings.languages) {
        // Codes are trimmed, and duplicates are compared without case, so " EN " and "en" leave
        // only the first, as "EN".
        if (!code.trimmed().isEmpty() && !languages.contains(code.trimmed(), Qt::CaseInsensitive))
            languages.append(code.trimmed());
    }
    if (!languages.isEmpty())
        return languages;
    if (!desktopLanguage.isEmpty())
        languages.append(desktopLanguage);
    // For a desktop language of "de" this gives {"de", "en"}; for "en" it gives just {"en"}.
    if (!language_code::SameLanguage(desktopLanguage, u"en"))
        languages.append(QStringLiteral("en"));
    return languages;
}

SubtitleOptions SubtitleOptionsFor(const SubtitleSettings& settings, const QString& desktopLanguage)
{
    SubtitleOptions options;
    options.languages = PreferredLanguages(settings, desktopLanguage);
    // Streams in the input without a language tag are taken to be in the desktop's language.
    options.untaggedLanguage = desktopLanguage;
    options.encoding = settings.encoding;
    return options;
}

SubtitleOptions PageSubtitleOptions(const SubtitleChoice& choice, const SubtitleSettings& settings)
{
    SubtitleOptions options;
    // The fetched file holds exactly the chosen key's language.
    options.languages = {choice.language};
    options.untaggedLanguage = choice.language;
    options.encoding = settings.encoding;
    return options;
}

std::optional<SubtitleChoice> ChooseSubtitles(const PageSubtitles& subtitles,
                                              const QStringList& languages, bool automatic)
{
    // Written subtitles in any wanted language win over automatic captions, even in a more
    // preferred language.
    if (auto written = FirstIn(subtitles.written, languages, false))
        return written;
    if (automatic)
        return FirstIn(subtitles.automatic, languages, true);
    return std::nullopt;
}
