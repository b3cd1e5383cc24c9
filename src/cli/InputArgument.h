#pragma once

#include <QString>

// What the job gets for the command line's address argument. A path relative
// to currentFolder becomes absolute when something of that name is there, or
// when it starts with "./" or "../" (plainly a path); anything else (an
// address, an absolute path, words to search for) stays as it is.
QString InputFromArgument(const QString& argument, const QString& currentFolder);
