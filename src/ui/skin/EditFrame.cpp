/*
 * Draws the skin's three-ring text-box frame: PaintEditFrame steps outward from the client
 * rectangle and hands each colour to PaintRing, which fills four one-pixel strips.
 */
#include "ui/skin/EditFrame.h"

#include <QColor>
#include <QPainter>

void PaintEditFrame(QPainter& painter, const QRect& client)
{
    const QColor rings[] = {QColor(127, 127, 127), Qt::white, QColor(63, 63, 63)};
    QRect ring = client;
    for (const QColor& colour : rings) {
        PaintRing(painter, ring, colour);
        // One pixel larger per side, so each ring sits just outside the last.
        ring.adjust(-1, -1, 1, 1);
    }
}

void PaintRing(QPainter& painter, const QRect& outer, const QColor& colour)
{
    const int x = outer.x(), y = outer.y(), w = outer.width(), h = outer.height();
    painter.fillRect(QRect(x, y, w, 1), colour);
    painter.fillRect(QRect(x, y + h - 1, w, 1), colour);
    painter.fillRect(QRect(x, y + 1, 1, h - 2), colour);
    painter.fillRect(QRect(x + w - 1, y + 1, 1, h - 2), colour);
}
