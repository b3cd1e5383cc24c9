/*
 * Builds the maker's search address, with the typed text percent-encoded into the q parameter.
 */
#include "download/SearchUrl.h"

#include "platform/ProgramSettings.h"

#include <QUrl>

QString SearchUrl(const QString& typed)
{
    return ProgramSettings::MakerWeb() + QStringLiteral("/search?client=tamble&q=") +
           QString::fromLatin1(QUrl::toPercentEncoding(typed));
}
