/*
 * Reads the "expire" query item as unix seconds; a now equal to it already counts as passed.
 */
#include "fetch/AddressExpiry.h"

#include <QUrl>
#include <QUrlQuery>

bool AddressExpired(const QString& url, qint64 now)
{
    bool number = false;
    const qint64 expire = QUrlQuery(QUrl(url)).queryItemValue(QStringLiteral("expire")).toLongLong(&number);
    return number && now >= expire;
}
