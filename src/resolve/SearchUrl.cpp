/*
 * Appends the typed text, percent-encoded by QUrl so that it survives as one query value, to the
 * maker's search address.
 */
#include "resolve/SearchUrl.h"

#include <QUrl>

QString SearchUrl(const QString& makerWeb, const QString& typed)
{
    return makerWeb + QStringLiteral("/search?client=tamble&q=") + QString::fromLatin1(QUrl::toPercentEncoding(typed));
}
