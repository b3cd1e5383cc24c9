#pragma once

#include <QPixmap>

// Decodes picture resource `id` (GIF or Windows bitmap, recognised by content).
// width and height are in-out: a value above 0 on entry asks for that size
// (the picture is stretched), 0 or less means the picture's own size. On
// return they hold the size of the picture made. A null pixmap on failure;
// width and height are then left as they were.
QPixmap LoadGifResource(int id, int* width, int* height);
