/*
 * Builds the folder chooser's seven images. Above ratio 1 it tries the 2x bitmap strip first, then
 * the 1x strip, then the style's standard icons. CutStrip slices a strip into equal cells and
 * makes white transparent.
 */
#include "ui/FolderImages.h"

#include "ui/skin/GifResource.h"
#include "ui/skin/ResourceIds.h"

#include <QApplication>
#include <QBitmap>
#include <QStyle>

namespace {

constexpr int STRIP_IMAGE_WIDTH = 17;

// The strip's images, each `scale` times the 1x size, masked, then fitted to
// a screen of device pixel ratio `ratio`.
QList<QPixmap> CutStrip(const QPixmap& strip, int scale, qreal ratio)
{
    // At scale 2 each cell is 34 pixels wide, so image 3 starts at x = 102. Each cell spans the
    // strip's whole height.
    const int width = scale * STRIP_IMAGE_WIDTH;
    QList<QPixmap> images;
    for (int i = 0; i < FOLDER_IMAGE_COUNT; ++i) {
        QPixmap image = strip.copy(i * width, 0, width, strip.height());
        image.setMask(image.createMaskFromColor(Qt::white));
        // Tags each cell with its own scale, so a 2x cell lays out at the 1x size.
        image.setDevicePixelRatio(scale);
        images.append(AtRatio(image, ratio));
    }
    return images;
}

QList<QPixmap> StandardImages()
{
    const QStyle::StandardPixmap order[FOLDER_IMAGE_COUNT] = {
        QStyle::SP_DirOpenIcon, QStyle::SP_DirClosedIcon, QStyle::SP_DriveFDIcon,
        QStyle::SP_DriveHDIcon, QStyle::SP_DriveNetIcon,  QStyle::SP_DriveCDIcon,
        QStyle::SP_ComputerIcon,
    };
    QList<QPixmap> images;
    for (const QStyle::StandardPixmap kind : order)
        images.append(QApplication::style()->standardIcon(kind).pixmap(16, 16));
    return images;
}

}  // namespace

QList<QPixmap> LoadFolderImages(qreal ratio)
{
    const QString path = BitmapResourcePath(IDB_FOLDER_IMAGES);
    if (ratio > 1) {
        const QPixmap twice = QPixmap::fromImage(ReadPicture(TwiceSizePath(path)));
        // The 2x strip must hold all seven cells, 7 × 2 × 17 = 238 pixels; a narrower one falls
        // through to the 1x strip.
        if (twice.width() >= FOLDER_IMAGE_COUNT * 2 * STRIP_IMAGE_WIDTH)
            return CutStrip(twice, 2, ratio);
    }
    const QPixmap strip = QPixmap::fromImage(ReadPicture(path));
    // The 1x strip needs 7 × 17 = 119 pixels.
    if (strip.width() >= FOLDER_IMAGE_COUNT * STRIP_IMAGE_WIDTH)
        return CutStrip(strip, 1, ratio);
    return StandardImages();
}
