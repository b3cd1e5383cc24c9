#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The addresses of a batch file (one a line, blank lines and '#' comments
// skipped); "-" reads standard input to its end. Nothing, with the reason in
// why, when the file cannot be read.
std::optional<QStringList> ReadBatchFile(const QString& path, QString& why);
