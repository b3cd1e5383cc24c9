#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// Drops the kept jobs under the state folder whose record is older than
// the kept days or cannot be read, with their files; a job that another
// program holds is left alone. One note per dropped job.
QStringList DropStaleJobs(const QString& stateFolder, const QDateTime& now);
