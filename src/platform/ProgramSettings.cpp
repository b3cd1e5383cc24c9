#include "platform/ProgramSettings.h"

#include "platform/DocumentsFolder.h"

#include <QSettings>
#include <QUrl>

namespace ProgramSettings {

namespace {

const QString kOutputFolderKey = QStringLiteral("settings/Path");
const QString kMakerWebKey = QStringLiteral("services/Web");
const QString kExtractorProgramKey = QStringLiteral("extractor/Program");
const QString kExtractorReleasesKey = QStringLiteral("extractor/Releases");
const QString kExtractorReleaseKeyKey = QStringLiteral("extractor/ReleaseKey");
const QString kExtractorKeepCurrentKey = QStringLiteral("extractor/KeepCurrent");

QSettings Open()
{
    return QSettings(QString::fromLatin1(kOrganisation), QString::fromLatin1(kApplication));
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

void SetExtractorKeepCurrent(const QString& value)
{
    QSettings settings = Open();
    settings.setValue(kExtractorKeepCurrentKey, value);
    settings.sync();
}

}  // namespace ProgramSettings
