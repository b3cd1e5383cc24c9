#include "ui/FolderImages.h"

#include "ui/skin/GifResource.h"
#include "ui/skin/ResourceIds.h"

#include <QApplication>
#include <QBitmap>
#include <QStyle>

namespace {

constexpr int STRIP_IMAGE_WIDTH = 17;

QList<QPixmap> CutStrip(const QPixmap& strip)
{
    QList<QPixmap> images;
    for (int i = 0; i < FOLDER_IMAGE_COUNT; ++i) {
        QPixmap image = strip.copy(i * STRIP_IMAGE_WIDTH, 0, STRIP_IMAGE_WIDTH, strip.height());
        image.setMask(image.createMaskFromColor(Qt::white));
        images.append(image);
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

QList<QPixmap> LoadFolderImages()
{
    const QPixmap strip = QPixmap::fromImage(ReadPicture(BitmapResourcePath(IDB_FOLDER_IMAGES)));
    if (strip.width() >= FOLDER_IMAGE_COUNT * STRIP_IMAGE_WIDTH)
        return CutStrip(strip);
    return StandardImages();
}
