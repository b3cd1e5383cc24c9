#include "ui/skin/SkinButton.h"

#include <QPainter>

void SkinButton::PaintBorder(QPainter& painter, const QRect& rect)
{
    const QColor rings[] = {QColor(63, 63, 63), Qt::white, QColor(127, 127, 127)};
    QRect ring = rect;
    for (const QColor& colour : rings) {
        painter.setPen(colour);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(ring.adjusted(0, 0, -1, -1));
        ring.adjust(1, 1, -1, -1);
    }
}
