#include "ui/skin/SkinEdit.h"

#include "ui/skin/EditFrame.h"

#include <QPainter>

SkinEdit::SkinEdit(QWidget* parent) : QLineEdit(parent)
{
    setFrame(false);
    // The rings take the outer kFrameOutside + 1 pixels on every side.
    const int inset = kFrameOutside + 1;
    setTextMargins(inset, inset, inset, inset);
}

void SkinEdit::paintEvent(QPaintEvent* event)
{
    QLineEdit::paintEvent(event);
    QPainter painter(this);
    PaintEditFrame(painter, rect().adjusted(kFrameOutside, kFrameOutside, -kFrameOutside, -kFrameOutside));
}
