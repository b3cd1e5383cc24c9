#pragma once

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QString>

// Decodes the picture at a file or resource path, its format told by its
// first bytes (GIF, Windows bitmap, PNG; anything else is left to Qt). A null
// image when it cannot be read.
QImage ReadPicture(const QString& path);

// Decodes picture resource `id` (a GIF or a Windows bitmap, recognised by
// content) into a pixmap. width and height are in-out: a value above 0 on
// entry asks for that size (the picture is stretched), 0 or less means the
// picture's own size. On return they hold the size of the pixmap made.
//
// A null pixmap on failure. When the resource is missing, or its bytes do not
// decode, width and height are left as they were; when only the pixmap of the
// asked size cannot be made, they still receive that size. Null pointers are
// taken as "own size" and are not written.
QPixmap LoadGifResource(int id, int* width, int* height);

// The same for any file or resource path.
QPixmap LoadPicture(const QString& path, int* width, int* height);

// The program's icon resource `id`; a null icon when it cannot be read.
QIcon LoadIconResource(int id);
