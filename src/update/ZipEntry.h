#pragma once

#include <QString>

// Writes the file entry whose name (its last path part) is `name` from the
// zip archive at zipPath to outPath, through libarchive. At most cap bytes
// are written. Throws UpdateRefused when the archive cannot be read, holds
// no such entry, or the entry is larger than cap.
void ExtractZipEntry(const QString& zipPath, const QString& name, const QString& outPath, qint64 cap);
