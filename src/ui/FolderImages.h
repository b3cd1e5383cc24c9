#pragma once

#include <QList>
#include <QPixmap>

// Indices of the folder chooser's images.
enum : int {
    IMAGE_OPEN_FOLDER = 0,
    IMAGE_CLOSED_FOLDER = 1,
    // 2 to 6: one per volume type (removable, fixed, remote, CD-ROM, RAM disk).
    FOLDER_IMAGE_COUNT = 7,
};

// The chooser's seven images: cut from the bitmap strip (17 pixels wide each,
// white transparent) when the program carries it, otherwise the style's
// standard folder and drive icons in the same order. Above a device pixel
// ratio of 1 the strip's 2x twin, scaled down after masking below 2.
QList<QPixmap> LoadFolderImages(qreal ratio = 1);
