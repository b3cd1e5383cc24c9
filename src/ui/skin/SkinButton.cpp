/*
 * Draws the button's frame as three one-pixel rings (dark grey, white, mid grey), each inset one
 * pixel inside the last.
 */
#include "ui/skin/SkinButton.h"

#include "ui/skin/EditFrame.h"

#include <QPainter>

void SkinButton::PaintBorder(QPainter& painter, const QRect& rect)
{
    const QColor rings[] = {QColor(63, 63, 63), Qt::white, QColor(127, 127, 127)};
    QRect ring = rect;
    for (const QColor& colour : rings) {
        PaintRing(painter, ring, colour);
        ring.adjust(1, 1, -1, -1);
    }
}
