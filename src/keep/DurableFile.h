#pragma once

#include <QByteArray>
#include <QString>

// Replaces the file at path with bytes so that a crash or a power cut at
// any instant leaves either the old file or the new one: a new file beside
// it, written and synced, then renamed over it. Throws FileError.
void WriteDurably(const QString& path, const QByteArray& bytes);
