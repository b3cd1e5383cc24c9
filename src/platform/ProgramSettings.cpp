/*
 * Reads and writes the programs' shared settings through a QSettings opened per call under fixed
 * organisation and application names, so every executable uses one file whatever it is called.
 * Each getter trims its value and supplies a default when it is empty or unusable: the documents
 * folder for the output folder, the built-in address for the maker's web address, yes for the two
 * yes/no switches. Setters write one key and call sync at once instead of waiting for QSettings to
 * flush on its own.
 */
#include "platform/ProgramSettings.h"

#include "platform/DocumentsFolder.h"

#include <QSettings>
#include <QUrl>

namespace ProgramSettings {

namespace {

// A slash in a key puts it in a group, so "settings/Path" is Path in the [settings] section.
const QString kOutputFolderKey = QStringLiteral("settings/Path");
const QString kMakerWebKey = QStringLiteral("services/Web");
const QString kExtractorProgramKey = QStringLiteral("extractor/Program");
const QString kExtractorCookiesFromBrowserKey = QStringLiteral("extractor/CookiesFromBrowser");
const QString kExtractorCookiesFileKey = QStringLiteral("extractor/CookiesFile");
const QString kExtractorReleasesKey = QStringLiteral("extractor/Releases");
const QString kExtractorReleaseKeyKey = QStringLiteral("extractor/ReleaseKey");
const QString kExtractorKeepCurrentKey = QStringLiteral("extractor/KeepCurrent");
const QString kSubtitlesEnabledKey = QStringLiteral("subtitles/Enabled");
const QString kSubtitleLanguagesKey = QStringLiteral("subtitles/Languages");
const QString kSubtitleAutomaticKey = QStringLiteral("subtitles/Automatic");
const QString kSubtitleEncodingKey = QStringLiteral("subtitles/Encoding");

QSettings Open()
{
    return QSettings(QString::fromLatin1(kOrganisation), QString::fromLatin1(kApplication));
}

// A yes/no setting that is on unless it says no.
bool YesUnlessNo(const QString& key)
{
    static const QStringList no = {QStringLiteral("no"), QStringLiteral("false"),
                                   QStringLiteral("off"), QStringLiteral("0")};
    // Example: " Off " trims and lowers to "off" and turns the setting off; an absent key reads as
    // an empty string, not in the list, so the answer is yes.
    return !no.contains(Open().value(key).toString().trimmed().toLower());
}

}  // namespace

QString OutputFolder()
{
    const QString stored = Open().value(kOutputFolderKey).toString();
    return stored.isEmpty() ? DocumentsFolder() : stored;
}

void SetOutputFolder(const QString& folder)
{
    QSettings settings = Open();
    settings.setValue(kOutputFolderKey, folder);
    settings.sync();
}

QString MakerWeb()
{
    const QString stored = Open().value(kMakerWebKey).toString().trimmed();
    const QUrl url(stored, QUrl::StrictMode);
    const QString scheme = url.scheme();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return QString::fromLatin1(kDefaultMakerWeb);
    QString address = url.toString(QUrl::FullyEncoded);
    while (address.endsWith(QLatin1Char('/')))
        address.chop(1);
    return address;
}

QString ExtractorProgram()
{
    return Open().value(kExtractorProgramKey).toString().trimmed();
}

QString ExtractorCookiesFromBrowser()
{
    return Open().value(kExtractorCookiesFromBrowserKey).toString().trimmed();
}

QString ExtractorCookiesFile()
{
    return Open().value(kExtractorCookiesFileKey).toString().trimmed();
}

QString ExtractorReleases()
{
    return Open().value(kExtractorReleasesKey).toString().trimmed();
}

QString ExtractorReleaseKey()
{
    return Open().value(kExtractorReleaseKeyKey).toString().trimmed();
}

QString ExtractorKeepCurrent()
{
    return Open().value(kExtractorKeepCurrentKey).toString().trimmed();
}

// Stored exactly as given; only the reader trims it.
void SetExtractorKeepCurrent(const QString& value)
{
    QSettings settings = Open();
    settings.setValue(kExtractorKeepCurrentKey, value);
    settings.sync();
}

bool SubtitlesEnabled()
{
    return YesUnlessNo(kSubtitlesEnabledKey);
}

QStringList SubtitleLanguages()
{
    // QSettings reads an unquoted value with commas as a list.
    const QVariant stored = Open().value(kSubtitleLanguagesKey);
    // Joining a list back into text lets both stored forms go through one split; e.g. "en,,de "
    // yields "en" and "de".
    const QString text = stored.userType() == QMetaType::QStringList
                             ? stored.toStringList().join(QLatin1Char(','))
                             : stored.toString();
    QStringList languages;
    for (const QString& code : text.split(QLatin1Char(','))) {
        if (!code.trimmed().isEmpty())
            languages.append(code.trimmed());
    }
    return languages;
}

bool SubtitleAutomatic()
{
    return YesUnlessNo(kSubtitleAutomaticKey);
}

QByteArray SubtitleEncoding()
{
    return Open().value(kSubtitleEncodingKey).toString().trimmed().toUtf8();
}

}  // namespace ProgramSettings
