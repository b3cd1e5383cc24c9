#pragma once

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>

// Decodes the picture at a file or resource path, its format told by its
// first bytes (GIF, Windows bitmap, PNG; anything else is left to Qt). A null
// image when it cannot be read.
QImage ReadPicture(const QString& path);

// Decodes picture resource `id` (a GIF or a Windows bitmap, recognised by
// content) into a pixmap. A width or height above 0 in `size` stretches the
// picture to it; 0 or less keeps the picture's own. A null pixmap on failure.
QPixmap LoadGifResource(int id, QSize size = {});

// The same for any file or resource path.
QPixmap LoadPicture(const QString& path, QSize size = {});

// The program's icon resource `id`; a null icon when it cannot be read.
QIcon LoadIconResource(int id);
