#pragma once

#include <QString>
#include <QStringList>

// The names of the folders directly inside `path`, in the order the file
// system returns them: hidden folders included, "." and "..", plain files and
// links to anything but a folder left out. A folder that cannot be read
// (missing, no permission) has none.
QStringList ListSubFolders(const QString& path);
