// The skin on screens of device pixel ratio 2: every picture has a 2x twin
// with detail the 1x one scaled up lacks, and the window, run at
// QT_SCALE_FACTOR=2 (its own ctest entry), paints those twins pixel for
// pixel. Without that setting the window cases are skipped; the 1x pixel
// checks live with the other window tests.
#include "ui/DialogTest.h"
#include "ui/FolderImages.h"
#include "ui/skin/GifResource.h"
#include "ui/skin/ResourceIds.h"
#include "ui/skin/SkinPixels.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

namespace {

QImage Rgb(const QImage& image)
{
    return image.convertToFormat(QImage::Format_ARGB32);
}

// Every picture resource with its twin: twice the size each way, and not the
// 1x picture's pixels doubled.
TEST(TwiceSizePictureTest, EveryPictureHasADetailedTwin)
{
    const QString paths[] = {
        GifResourcePath(IDR_GIF_BACKGROUND), GifResourcePath(IDR_GIF_WEBSITE), GifResourcePath(IDR_GIF_CLOSE),
        GifResourcePath(IDR_GIF_FOLDER),     GifResourcePath(IDR_GIF_DOWNLOAD), CursorResourcePath(IDC_LINK_CURSOR),
        BitmapResourcePath(IDB_FOLDER_IMAGES),
    };
    for (const QString& path : paths) {
        const QImage once = Rgb(ReadPicture(path));
        const QImage twice = Rgb(ReadPicture(TwiceSizePath(path)));
        ASSERT_FALSE(twice.isNull()) << path.toStdString();
        EXPECT_EQ(twice.size(), 2 * once.size()) << path.toStdString();
        EXPECT_NE(twice, once.scaled(twice.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation)) << path.toStdString();
    }
}

// Loaded for a screen's ratio: 2x keeps the twin's pixels at ratio 2; 150%
// scales it down to 1.5; the size in device-independent pixels stays.
TEST(TwiceSizePictureTest, LoadedForTheScreensRatio)
{
    struct Case {
        qreal ratio;
        QSize pixels;
    };
    for (const Case c : {Case{1, {34, 34}}, Case{2, {68, 68}}, Case{1.5, {51, 51}}}) {
        const QPixmap face = AtRatio(LoadGifResource(IDR_GIF_CLOSE, {}, c.ratio), c.ratio);
        EXPECT_EQ(face.size(), c.pixels) << c.ratio;
        EXPECT_EQ(face.devicePixelRatio(), c.ratio) << c.ratio;
        EXPECT_EQ(face.deviceIndependentSize(), QSizeF(34, 34)) << c.ratio;
        if (c.ratio == 2) {
            // The twin's own pixels, one for one.
            QImage pixels = Rgb(face.toImage());
            pixels.setDevicePixelRatio(1);
            EXPECT_EQ(pixels, Rgb(ReadPicture(TwiceSizePath(GifResourcePath(IDR_GIF_CLOSE)))));
        }
        for (const QPixmap& image : LoadFolderImages(c.ratio)) {
            EXPECT_EQ(image.devicePixelRatio(), c.ratio);
            EXPECT_EQ(image.deviceIndependentSize().toSize(), QSize(17, 16));
        }
    }
}

class HiDpiWindowTest : public DialogTest {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariable("QT_SCALE_FACTOR") != QLatin1String("2"))
            GTEST_SKIP() << "runs at QT_SCALE_FACTOR=2";
        ASSERT_EQ(qApp->devicePixelRatio(), 2.0);
        ShowDialog();
    }
};

TEST_F(HiDpiWindowTest, BackgroundIsTheTwinPixelForPixel)
{
    const QImage shot = Rgb(dlg->grab().toImage());
    ASSERT_EQ(shot.size(), QSize(1202, 752));
    const QString path = GifResourcePath(IDR_GIF_BACKGROUND);
    const QImage twin = Rgb(ReadPicture(TwiceSizePath(path)));
    const QImage doubled = Rgb(ReadPicture(path))
                               .scaled(twin.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    // The side bar's lettering, between its two buttons, and the title
    // block beside the log.
    int finer = 0;
    for (const QRect area : {QRect(4, 100, 88, 500), QRect(850, 40, 330, 260)}) {
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                ASSERT_EQ(shot.pixel(x, y), twin.pixel(x, y)) << x << "," << y;
                finer += twin.pixel(x, y) != doubled.pixel(x, y);
            }
        }
    }
    EXPECT_GT(finer, 500);
}

// Each button shows its 2x face, masked and centred as at 1x, one device
// pixel for one picture pixel; the frame's rings cover its edge as at 1x.
TEST_F(HiDpiWindowTest, ButtonsShowTheTwinFaces)
{
    const std::pair<SkinButton*, int> buttons[] = {
        {&WebsiteButton(*dlg), IDR_GIF_WEBSITE},
        {&CloseButton(*dlg), IDR_GIF_CLOSE},
        {&SelectFolderButton(*dlg), IDR_GIF_FOLDER},
        {&DownloadButton(*dlg), IDR_GIF_DOWNLOAD},
    };
    for (const auto& [button, id] : buttons) {
        const QImage shot = Rgb(button->grab().toImage());
        ASSERT_EQ(shot.size(), QSize(56, 56)) << id;
        const QImage face = Rgb(ReadPicture(TwiceSizePath(GifResourcePath(id))));
        // Centred in device-independent pixels, halves toward zero.
        const int offset = 2 * ((28 - face.width() / 2) / 2);
        // Inside the three rings of the frame, drawn over the face.
        for (int y = 6; y < 50; ++y) {
            for (int x = 6; x < 50; ++x) {
                const QPoint at(x - offset, y - offset);
                QRgb want = qRgb(0, 0, 0);
                if (face.rect().contains(at) && (face.pixel(at) & RGB_MASK) != qRgb(255, 0, 255))
                    want = face.pixel(at);
                ASSERT_EQ(shot.pixel(x, y), want) << id << " at " << x << "," << y;
            }
        }
        EXPECT_EQ(RingMismatch(shot.scaled(28, 28), QRect(0, 0, 28, 28)), QString()) << id;
    }
    EXPECT_EQ(DownloadButton(*dlg).cursor().pixmap().devicePixelRatio(), 2.0);
    EXPECT_EQ(DownloadButton(*dlg).cursor().pixmap().size(), QSize(64, 64));
}

}  // namespace
