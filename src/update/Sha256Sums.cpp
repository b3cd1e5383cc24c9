/*
 * Reads digests out of sha256sum-style text and computes a file's SHA-256. Both results are
 * lower-case hex, so they compare byte for byte.
 */
#include "update/Sha256Sums.h"

#include "update/UpdateRefused.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>

QByteArray SumFor(const QByteArray& sums, const QString& name)
{
    static const QRegularExpression line(QStringLiteral("^([0-9A-Fa-f]{64}) [ *](.+)$"));
    for (const QByteArray& raw : sums.split('\n')) {
        // Lines are trimmed, so CRLF endings pass. The name must equal the rest of the line
        // exactly, so "a.zip" does not match "./a.zip".
        const QRegularExpressionMatch match = line.match(QString::fromUtf8(raw).trimmed());
        if (match.hasMatch() && (name.isEmpty() || match.captured(2) == name))
            return match.captured(1).toLatin1().toLower();
    }
    return {};
}

QByteArray FileSha256(const QString& path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        throw UpdateRefused(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    return hash.result().toHex();
}
