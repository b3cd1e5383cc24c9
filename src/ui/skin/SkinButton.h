#pragma once

#include "ui/skin/ImageButton.h"

// The skin's image button: the three-line frame (63,63,63), white,
// (127,127,127) from the outside in, the same in every state.
class SkinButton : public ImageButton {
    Q_OBJECT
public:
    using ImageButton::ImageButton;

protected:
    void PaintBorder(QPainter& painter, const QRect& rect) override;
};
