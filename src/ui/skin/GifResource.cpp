#include "ui/skin/GifResource.h"

#include "ui/skin/ResourceIds.h"

#include <QImageReader>

QPixmap LoadGifResource(int id, int* width, int* height)
{
    QImageReader reader(GifResourcePath(id));
    reader.setDecideFormatFromContent(true);
    const QImage image = reader.read();
    if (image.isNull())
        return {};
    const int w = (width && *width > 0) ? *width : image.width();
    const int h = (height && *height > 0) ? *height : image.height();
    if (width)
        *width = w;
    if (height)
        *height = h;
    return QPixmap::fromImage(image.scaled(w, h));
}
