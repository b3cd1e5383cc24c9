#pragma once

#include <QByteArray>
#include <QString>

// The digest a sums file ("HEX  NAME" or "HEX *NAME" a line, as sha256sum
// writes) gives for name, lower-case hex; empty when no line names it.
// With an empty name, the first line's digest (a .sha256sum of one file).
QByteArray SumFor(const QByteArray& sums, const QString& name);

// The SHA-256 of a file's bytes, lower-case hex. Throws UpdateRefused when
// it cannot be read.
QByteArray FileSha256(const QString& path);
