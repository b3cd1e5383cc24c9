#include "ui/skin/GifResource.h"

#include "ui/skin/ResourceIds.h"

#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <QPalette>

namespace {

int RequestedOr(int requested, int own)
{
    return requested > 0 ? requested : own;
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

// Naming the format spares Qt from loading every image plugin to ask each
// whether it knows the bytes, which costs the window's start-up.
QByteArray FormatOf(const QByteArray& head)
{
    if (head.startsWith("GIF87a") || head.startsWith("GIF89a"))
        return "gif";
    if (head.startsWith("BM"))
        return "bmp";
    if (head.startsWith("\x89PNG\r\n\x1a\n"))
        return "png";
    return {};
}

} // namespace

QImage ReadPicture(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray format = FormatOf(file.peek(8));
    QImageReader reader(&file, format);
    if (format.isEmpty())
        reader.setDecideFormatFromContent(true);
    else
        reader.setAutoDetectImageFormat(false);
    reader.setAutoTransform(false);
    return reader.read();
}

QPixmap LoadPicture(const QString& path, QSize size)
{
    const QImage picture = ReadPicture(path);
    if (picture.isNull())
        return {};
    return Render(picture, QSize(RequestedOr(size.width(), picture.width()),
                                 RequestedOr(size.height(), picture.height())));
}

QPixmap LoadGifResource(int id, QSize size)
{
    return LoadPicture(GifResourcePath(id), size);
}

QIcon LoadIconResource(int id)
{
    const QImage picture = ReadPicture(IconResourcePath(id));
    return picture.isNull() ? QIcon() : QIcon(QPixmap::fromImage(picture));
}
