#pragma once

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>

// Decodes the picture at a file or resource path, its format told by its
// first bytes (GIF, Windows bitmap, PNG; anything else is left to Qt). A null
// image when it cannot be read. Its device pixel ratio is 1 whatever the name.
QImage ReadPicture(const QString& path);

// The path of a picture's 2x twin, drawn at twice the pixels: ":/gif/146@2x".
inline QString TwiceSizePath(const QString& path) { return path + QLatin1String("@2x"); }

// Decodes picture resource `id` (a GIF or a Windows bitmap, recognised by
// content) into a pixmap. A width or height above 0 in `size` stretches the
// picture to it; 0 or less keeps the picture's own. A null pixmap on failure.
// For a screen whose device pixel ratio is above 1, the 2x twin when there
// is one, its pixmap's ratio 2 and `size` counted in device-independent
// pixels; AtRatio fits it to a screen between 1x and 2x.
QPixmap LoadGifResource(int id, QSize size = {}, qreal ratio = 1);

// The same for any file or resource path.
QPixmap LoadPicture(const QString& path, QSize size = {}, qreal ratio = 1);

// The picture for a screen of device pixel ratio `ratio`: one drawn for a
// higher ratio is scaled down smoothly, its size in device-independent
// pixels kept (a masked face is masked first, so its edges blend); any
// other is returned as it is.
QPixmap AtRatio(const QPixmap& picture, qreal ratio);

// The program's icon resource `id`; a null icon when it cannot be read.
QIcon LoadIconResource(int id);
