#include "ui/skin/EditFrame.h"

#include <QColor>
#include <QPainter>

void PaintEditFrame(QPainter& painter, const QRect& client)
{
    const QColor rings[] = {QColor(127, 127, 127), Qt::white, QColor(63, 63, 63)};
    QRect ring = client;
    painter.save();
    painter.setBrush(Qt::NoBrush);
    for (const QColor& colour : rings) {
        painter.setPen(colour);
        painter.drawRect(ring.adjusted(0, 0, -1, -1));
        ring.adjust(-1, -1, 1, 1);
    }
    painter.restore();
}
