#include "ui/skin/EditTB.h"

#include "ui/skin/EditFrame.h"

#include <QPainter>

CEditTB::CEditTB(QWidget* parent) : QLineEdit(parent)
{
    setFrame(false);
    // The rings take the outer kFrameOutside + 1 pixels on every side.
    const int inset = kFrameOutside + 1;
    setTextMargins(inset, inset, inset, inset);
}

void CEditTB::paintEvent(QPaintEvent* event)
{
    QLineEdit::paintEvent(event);
    QPainter painter(this);
    PaintEditFrame(painter, rect().adjusted(kFrameOutside, kFrameOutside, -kFrameOutside, -kFrameOutside));
}
