#include "ui/skin/EditFrame.h"
#include "ui/skin/SkinEdit.h"
#include "ui/skin/SkinPixels.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QWidget>

// A framed edit box placed at FramedGeometry(text area): the rings lie at
// 0, 1 and 2 pixels outside the text area in the parent, (127,127,127) on the
// text area's own outer pixels, and no text, short or long, covers them.
TEST(SkinEditTest, RingsAroundTheTextArea)
{
    const QRect client(20, 15, 200, 20);
    QWidget parent;
    parent.resize(260, 60);
    parent.setAutoFillBackground(true);
    QPalette black = parent.palette();
    black.setColor(QPalette::Window, Qt::black);
    parent.setPalette(black);

    SkinEdit edit(&parent);
    QPalette face = edit.palette();
    face.setColor(QPalette::Base, QColor(100, 100, 100));
    face.setColor(QPalette::Text, QColor(220, 220, 220));
    edit.setPalette(face);
    edit.setGeometry(FramedGeometry(client));
    ASSERT_EQ(edit.geometry(), client.adjusted(-2, -2, 2, 2));

    for (const QString& text : {QString(), QString(200, QChar('W'))}) {
        edit.setText(text);
        edit.setCursorPosition(text.size());
        const QImage shown = parent.grab().toImage();
        EXPECT_EQ(RingMismatch(shown, client.adjusted(-2, -2, 2, 2)), QString()) << text.size();
        EXPECT_EQ(shown.pixelColor(client.left() - 3, client.top() + 5), QColor(Qt::black));
        EXPECT_EQ(shown.pixelColor(client.right() + 3, client.top() + 5), QColor(Qt::black));
    }
    edit.clear();
    const QImage empty = edit.grab().toImage();
    EXPECT_EQ(empty.pixelColor(3, 3), QColor(100, 100, 100));
    EXPECT_EQ(empty.pixelColor(empty.width() - 4, empty.height() - 4), QColor(100, 100, 100));
}

// The frame alone, painted for a control that draws its own face (the log).
TEST(SkinEditTest, PaintEditFrameRingsOutsideTheClient)
{
    QImage canvas(60, 40, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    const QRect client(10, 8, 30, 20);
    QPainter painter(&canvas);
    PaintEditFrame(painter, client);
    painter.end();
    EXPECT_EQ(RingMismatch(canvas, client.adjusted(-2, -2, 2, 2)), QString());
    EXPECT_EQ(canvas.pixelColor(client.left() + 1, client.top() + 1), QColor(Qt::black));
    EXPECT_EQ(canvas.pixelColor(client.left() - 3, client.top()), QColor(Qt::black));
}
