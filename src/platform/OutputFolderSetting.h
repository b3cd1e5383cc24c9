#pragma once

#include <QString>

// The output folder kept in the per-user settings of a program: organisation
// "tamble", application `application`, group "settings", key "Path". The
// window program ("tamble") writes it at every exit; tamble-get reads it too.

// The stored folder, unchecked (a folder deleted since is returned as it is);
// the documents folder when nothing is stored.
QString ReadOutputFolder(const QString& application);

void WriteOutputFolder(const QString& application, const QString& folder);
