#include "ui/skin/ButtonTB.h"

#include <gtest/gtest.h>

#include <QImage>

// The frame is drawn from the outside in: (63,63,63), white, (127,127,127).
TEST(ButtonTBTest, FrameRingsFromTheOutsideIn)
{
    CButtonTB button;
    button.resize(28, 28);
    const QImage image = button.grab().toImage();
    EXPECT_EQ(image.pixelColor(0, 14), QColor(63, 63, 63));
    EXPECT_EQ(image.pixelColor(1, 14), QColor(255, 255, 255));
    EXPECT_EQ(image.pixelColor(2, 14), QColor(127, 127, 127));
}
