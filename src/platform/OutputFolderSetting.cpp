#include "platform/OutputFolderSetting.h"

#include "platform/DocumentsFolder.h"

#include <QSettings>

namespace {

const QString kOrganisation = QStringLiteral("tamble");
const QString kKey = QStringLiteral("settings/Path");

}  // namespace

QString ReadOutputFolder(const QString& application)
{
    const QSettings settings(kOrganisation, application);
    const QString stored = settings.value(kKey).toString();
    return stored.isEmpty() ? DocumentsFolder() : stored;
}

void WriteOutputFolder(const QString& application, const QString& folder)
{
    QSettings settings(kOrganisation, application);
    settings.setValue(kKey, folder);
    // A failure to write is not reported: there is nobody left to tell.
    settings.sync();
}
