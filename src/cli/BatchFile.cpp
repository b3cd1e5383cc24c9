/*
 * Reads a whole batch file as UTF-8, or standard input for "-", and hands the text to
 * BatchFileLines.
 */
#include "cli/BatchFile.h"

#include "download/AddressLines.h"

#include <QFile>

#include <cstdio>

std::optional<QStringList> ReadBatchFile(const QString& path, QString& why)
{
    const bool standardInput = path == QLatin1String("-");
    QFile file(standardInput ? QString() : path);
    const bool opened = standardInput ? file.open(stdin, QIODevice::ReadOnly) : file.open(QIODevice::ReadOnly);
    QByteArray bytes;
    if (opened)
        bytes = file.readAll();
    // Checking error() after readAll also catches a read that failed after the open succeeded.
    if (!opened || file.error() != QFileDevice::NoError) {
        why = QStringLiteral("cannot read the batch file %1: %2")
                  .arg(standardInput ? QStringLiteral("(standard input)") : path, file.errorString());
        return std::nullopt;
    }
    return BatchFileLines(QString::fromUtf8(bytes));
}
