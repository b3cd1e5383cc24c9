/*
 * Judges a finished stream: an error answer is thrown as InternetError first, then a byte count
 * below minBytes as ShortStreamError.
 */
#include "download/StreamCheck.h"

#include "platform/Errors.h"

void CheckStream(const HttpAnswer& answer, quint64 bytes, quint64 minBytes, const QString& subject)
{
    if (answer.IsError())
        throw InternetError(QStringLiteral("the server answered %1 for %2").arg(answer.Text(), subject).toStdString());
    if (bytes < minBytes)
        throw ShortStreamError(QStringLiteral("the stream is shorter than %1 bytes").arg(minBytes).toStdString());
}
