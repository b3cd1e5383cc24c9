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
    QImage picture = reader.read();
    // The reader takes a name ending in "@2x" as a ratio of 2; the pixels
    // are what is asked for here, the loader sets the ratio.
    picture.setDevicePixelRatio(1);
    return picture;
}

QPixmap LoadPicture(const QString& path, QSize size, qreal ratio)
{
    if (ratio > 1) {
        const QImage twice = ReadPicture(TwiceSizePath(path));
        if (!twice.isNull()) {
            QPixmap pixmap = Render(twice, QSize(2 * RequestedOr(size.width(), twice.width() / 2),
                                                 2 * RequestedOr(size.height(), twice.height() / 2)));
            pixmap.setDevicePixelRatio(2);
            return pixmap;
        }
    }
    const QImage picture = ReadPicture(path);
    if (picture.isNull())
        return {};
    return Render(picture, QSize(RequestedOr(size.width(), picture.width()),
                                 RequestedOr(size.height(), picture.height())));
}

QPixmap LoadGifResource(int id, QSize size, qreal ratio)
{
    return LoadPicture(GifResourcePath(id), size, ratio);
}

QPixmap AtRatio(const QPixmap& picture, qreal ratio)
{
    if (picture.isNull() || ratio <= 0 || picture.devicePixelRatio() <= ratio)
        return picture;
    const QSizeF logical = picture.deviceIndependentSize();
    const QSize device = (logical * ratio).toSize();
    QImage scaled = picture.toImage()
                        .convertToFormat(QImage::Format_ARGB32_Premultiplied)
                        .scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(ratio);
    return QPixmap::fromImage(scaled);
}

QIcon LoadIconResource(int id)
{
    const QImage picture = ReadPicture(IconResourcePath(id));
    return picture.isNull() ? QIcon() : QIcon(QPixmap::fromImage(picture));
}
