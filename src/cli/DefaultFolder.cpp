#include "cli/DefaultFolder.h"

#include "platform/DocumentsFolder.h"

#include <QSettings>

QString DefaultOutputFolder()
{
    // The window program's own settings file, shared on purpose.
    const QSettings settings(QStringLiteral("tamble"), QStringLiteral("tamble"));
    const QString stored = settings.value(QStringLiteral("settings/Path")).toString();
    if (!stored.isEmpty())
        return stored;
    return DocumentsFolder();
}
