#pragma once

#include <QString>
#include <QStringList>

// The addresses in a pasted or dropped text: one a line, each trimmed of
// surrounding spaces, blank lines skipped. Lines end in \n, \r\n or \r.
QStringList AddressLines(const QString& text);

// The addresses in a batch file: as AddressLines, and lines whose first
// non-space character is '#' are comments, skipped too.
QStringList BatchFileLines(const QString& text);
