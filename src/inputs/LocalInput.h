#pragma once

#include "inputs/InputAnswer.h"
#include "inputs/PageFetcher.h"

#include <QString>

#include <optional>

// Files on this computer as inputs. A job takes them only from what the user
// typed, pasted, dropped or passed: never from a server or a page.

// The path that typed text names when it is an absolute path or a file:
// address ("file:///home/me/My%20clip.mp4" gives "/home/me/My clip.mp4");
// nullopt for anything else. A file: address of another computer, or one
// without an absolute path, gives an empty path.
std::optional<QString> LocalInputPath(const QString& typed);

// Throws FileError, with the reason, unless path is a regular file this
// process may read.
void CheckLocalInput(const QString& path);

// Whether both paths lead to one file on disk (links followed); false when
// either does not exist.
bool SameFile(const QString& a, const QString& b);

// An absolute path or a file: address: the file itself, checked to be
// readable (FileError otherwise), named after it without its extension.
InputAnswer RecogniseLocalFile(const QString& typed, PageFetcher& pages);
