#include "ui/skin/GifResource.h"
#include "ui/skin/ResourceIds.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <QSet>
#include <QTemporaryDir>

namespace {

QByteArray ResourceBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct PictureCase {
    const char* name;
    int id;
    QByteArray signature;
    QSize size;
    QColor corner;
    friend void PrintTo(const PictureCase& c, std::ostream* out) { *out << c.name; }
};

class GifResourceTest : public ::testing::TestWithParam<PictureCase> {};

// Each picture decodes at its own size whatever its format; the button faces
// carry their mask colour in the corner.
TEST_P(GifResourceTest, DecodesAtItsOwnSize)
{
    const PictureCase& c = GetParam();
    EXPECT_TRUE(ResourceBytes(GifResourcePath(c.id)).startsWith(c.signature));

    const QPixmap pixmap = LoadGifResource(c.id);
    ASSERT_FALSE(pixmap.isNull());
    EXPECT_EQ(pixmap.size(), c.size);
    EXPECT_EQ(pixmap.toImage().pixelColor(0, 0), c.corner);
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, GifResourceTest,
    ::testing::Values(
        PictureCase{"Background", IDR_GIF_BACKGROUND, "GIF89a", {601, 376}, QColor(100, 100, 100)},
        PictureCase{"Website", IDR_GIF_WEBSITE, "GIF89a", {34, 34}, QColor(255, 0, 255)},
        PictureCase{"Close", IDR_GIF_CLOSE, "GIF89a", {34, 34}, QColor(255, 0, 255)},
        PictureCase{"Folder", IDR_GIF_FOLDER, "GIF89a", {21, 21}, QColor(0, 0, 0)},
        PictureCase{"DownloadBitmap", IDR_GIF_DOWNLOAD, "BM", {34, 34}, QColor(255, 0, 255)}),
    [](const auto& info) { return std::string(info.param.name); });

// A requested width stretches the picture; the height stays its own.
TEST(GifResourceSizeTest, RequestedWidthStretchesThePicture)
{
    const QImage own = LoadGifResource(IDR_GIF_WEBSITE).toImage();
    const QImage wide = LoadGifResource(IDR_GIF_WEBSITE, QSize(2 * own.width(), 0)).toImage();
    ASSERT_EQ(wide.size(), QSize(2 * own.width(), own.height()));
    int different = 0;
    for (int y = 0; y < wide.height(); ++y)
        for (int x = 0; x < wide.width(); ++x)
            different += wide.pixel(x, y) != own.pixel(x / 2, y);
    EXPECT_EQ(different, 0);
}

// Nothing to decode: null, whatever size was asked for.
TEST(GifResourceSizeTest, FailureGivesANullPixmap)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    const QByteArray gif = ResourceBytes(GifResourcePath(IDR_GIF_BACKGROUND));
    const QString paths[] = {
        GifResourcePath(9999),
        write("garbage", QByteArray("not a picture at all", 20)),
        write("empty", {}),
        write("truncated", gif.left(40)),
    };
    for (const QString& path : paths) {
        EXPECT_TRUE(LoadPicture(path).isNull()) << path.toStdString();
        EXPECT_TRUE(LoadPicture(path, QSize(7, -3)).isNull()) << path.toStdString();
    }
    EXPECT_TRUE(LoadGifResource(9999, QSize(7, 9)).isNull());
}

// The format is told by the bytes whatever the name says, and a format this
// program does not name itself is still left to Qt to recognise.
TEST(ReadPictureTest, FormatComesFromTheBytesNotTheName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage picture(3, 2, QImage::Format_RGB32);
    picture.fill(QColor(10, 120, 200));
    picture.setPixelColor(2, 1, QColor(250, 250, 0));
    const struct {
        const char* written;
        const char* name;
    } cases[] = {
        {"BMP", "bitmap.gif"},
        {"PNG", "portable.jpg"},
        {"PPM", "pixmap.png"},
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        ASSERT_TRUE(picture.save(path, c.written)) << c.written;
        const QImage read = ReadPicture(path);
        ASSERT_EQ(read.size(), QSize(3, 2)) << c.written;
        EXPECT_EQ(read.pixelColor(0, 0), QColor(10, 120, 200)) << c.written;
        EXPECT_EQ(read.pixelColor(2, 1), QColor(250, 250, 0)) << c.written;
    }

    // A signature in front of bytes that are no picture is still a failure.
    QFile fake(dir.filePath(QStringLiteral("fake")));
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    fake.write("GIF89a and then nothing that decodes");
    fake.close();
    EXPECT_TRUE(ReadPicture(fake.fileName()).isNull());
    EXPECT_TRUE(ReadPicture(dir.filePath(QStringLiteral("missing"))).isNull());
}

// Transparent pixels come out in the window colour, not in whatever the
// pixmap is drawn over later.
TEST(GifResourceSizeTest, TransparentPixelsShowTheWindowColour)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage picture(4, 4, QImage::Format_ARGB32);
    picture.fill(QColor(200, 30, 30));
    picture.setPixelColor(1, 2, Qt::transparent);
    const QString path = dir.filePath("hole");
    ASSERT_TRUE(picture.save(path, "PNG"));

    const QImage loaded = LoadPicture(path).toImage();
    ASSERT_EQ(loaded.size(), QSize(4, 4));
    EXPECT_EQ(loaded.pixelColor(1, 2), QGuiApplication::palette().color(QPalette::Base));
    EXPECT_EQ(loaded.pixelColor(0, 0), QColor(200, 30, 30));
}

// The cursor, icon and tree strip that other windows load by path.
TEST(SkinResourceTest, CursorIconAndStripHaveTheirSizes)
{
    const QImage cursor = ReadPicture(CursorResourcePath(IDC_LINK_CURSOR));
    ASSERT_EQ(cursor.size(), QSize(32, 32));
    QSet<QRgb> cursorColours;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            if (qAlpha(cursor.pixel(x, y)) != 0)
                cursorColours.insert(cursor.pixel(x, y));
    EXPECT_EQ(cursorColours, (QSet<QRgb>{qRgb(0, 0, 0), qRgb(255, 255, 255)}));
    // The hot spot (5,2) is the tip of the finger: inside it, under its outline.
    EXPECT_EQ(cursor.pixelColor(5, 2), QColor(Qt::white));
    EXPECT_EQ(cursor.pixelColor(5, 1), QColor(Qt::black));

    EXPECT_FALSE(LoadIconResource(IDI_MAIN).isNull());

    const QImage strip = ReadPicture(BitmapResourcePath(IDB_FOLDER_IMAGES));
    ASSERT_EQ(strip.size(), QSize(15 * 17, 16));
    EXPECT_LE(strip.colorCount(), 16);
    // Every image has something drawn, on the white mask.
    for (int image = 0; image < 15; ++image) {
        const QImage cell = strip.copy(image * 17, 0, 17, 16).convertToFormat(QImage::Format_RGB32);
        int drawn = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 17; ++x)
                drawn += cell.pixelColor(x, y) != QColor(Qt::white);
        EXPECT_GT(drawn, 20) << "image " << image;
        EXPECT_EQ(cell.pixelColor(0, 15), QColor(Qt::white)) << "image " << image;
    }
}

} // namespace
