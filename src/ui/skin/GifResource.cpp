#include "ui/skin/GifResource.h"

#include "ui/skin/ResourceIds.h"

#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <QPalette>

namespace {

int RequestedOr(const int* requested, int own)
{
    return (requested && *requested > 0) ? *requested : own;
}

// The picture on the window colour, so transparent pixels show that colour
// and not whatever the pixmap is later drawn over; stretched to `size`
// without smoothing, so a face's mask colour stays exact.
QPixmap Render(const QImage& picture, const QSize& size)
{
    QImage canvas(size, QImage::Format_RGB32);
    if (canvas.isNull())
        return {};
    canvas.fill(QGuiApplication::palette().color(QPalette::Base));
    QPainter painter(&canvas);
    if (picture.size() == size)
        painter.drawImage(0, 0, picture);
    else
        painter.drawImage(0, 0, picture.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    painter.end();
    return QPixmap::fromImage(canvas);
}

} // namespace

QPixmap LoadPicture(const QString& path, int* width, int* height)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(false);
    const QImage picture = reader.read();
    if (picture.isNull())
        return {};

    const QSize size(RequestedOr(width, picture.width()), RequestedOr(height, picture.height()));
    QPixmap pixmap = Render(picture, size);
    if (width)
        *width = size.width();
    if (height)
        *height = size.height();
    return pixmap;
}

QPixmap LoadGifResource(int id, int* width, int* height)
{
    return LoadPicture(GifResourcePath(id), width, height);
}
