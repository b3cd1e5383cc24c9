// The main window as a person meets it: its look, keys, links and drops.
#include "ui/DialogTest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QMimeData>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QToolTip>
#include <QUrl>

namespace {

TEST_F(DialogTest, WindowControlsAtTheirPlaces)
{
    EXPECT_EQ(dlg->windowTitle(), "Tamble Downloader 1.0");
    EXPECT_EQ(dlg->size(), QSize(601, 376));
    EXPECT_EQ(dlg->minimumSize(), dlg->maximumSize());
    EXPECT_TRUE(dlg->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(dlg->windowType(), Qt::Window) << "a window of its own, with a taskbar entry";

    // Text boxes cover their text area and the rings around it.
    EXPECT_EQ(dlg->m_editUrl.geometry(), QRect(83, 183, 442, 30));
    EXPECT_EQ(dlg->m_editFolder.geometry(), QRect(83, 243, 442, 30));
    EXPECT_EQ(dlg->m_log.geometry(), QRect(82, 20, 336, 134));
    EXPECT_EQ(dlg->m_btnDownload.geometry(), QRect(526, 184, 28, 28));
    EXPECT_EQ(dlg->m_btnFolder.geometry(), QRect(526, 244, 28, 28));
    EXPECT_EQ(dlg->m_btnClose.geometry(), QRect(10, 338, 28, 28));
    EXPECT_EQ(dlg->m_btnWebsite.geometry(), QRect(10, 10, 28, 28));
    EXPECT_EQ(dlg->m_labelLink.text(), "Link:");
    EXPECT_EQ(dlg->m_labelFolder.text(), "Output directory:");
    const QStringList help = dlg->m_labelHelp.text().split('\n');
    ASSERT_EQ(help.size(), 3);
    EXPECT_TRUE(help[0].startsWith("1. Paste URL (like http://www.youtube.com/watch?v="));
    EXPECT_TRUE(help[0].endsWith(")"));
    EXPECT_EQ(help[1], "2. Select output folder ('My Documents' is default)");
    EXPECT_EQ(help[2], "3. Press Download! button");

    EXPECT_EQ(dlg->m_btnWebsite.toolTip(), "Online downloader");
    EXPECT_EQ(dlg->m_btnClose.toolTip(), "Close");
    EXPECT_EQ(dlg->m_btnDownload.toolTip(), "Download / Search");
    EXPECT_EQ(dlg->m_btnFolder.toolTip(), "Select output folder");
    EXPECT_EQ(QToolTip::palette().color(QPalette::ToolTipBase), QColor(0, 0, 0));
    EXPECT_EQ(QToolTip::palette().color(QPalette::ToolTipText), QColor(200, 200, 200));

    EXPECT_TRUE(dlg->m_editFolder.isReadOnly());
    EXPECT_EQ(dlg->m_editFolder.text(), folder);
    EXPECT_EQ(dlg->m_editUrl.palette().color(QPalette::Text), QColor(220, 220, 220));
    EXPECT_EQ(dlg->m_editUrl.palette().color(QPalette::Base), QColor(100, 100, 100));
    EXPECT_EQ(dlg->m_labelLink.palette().color(QPalette::WindowText), QColor(200, 200, 100));
}

TEST_F(DialogTest, TabOrder)
{
    ShowDialog();
    dlg->m_editUrl.setFocus();
    QWidget* const order[] = {&dlg->m_editFolder, &dlg->m_btnFolder,  &dlg->m_btnClose,
                              &dlg->m_btnWebsite, &dlg->m_log,        &dlg->m_btnDownload,
                              &dlg->m_editUrl};
    for (QWidget* next : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next) << next->metaObject()->className();
    }
}

// The background picture unscaled, the log's rings and its face.
TEST_F(DialogTest, PaintsBackgroundAndLogFrame)
{
    ShowDialog();
    const QImage image = dlg->grab().toImage();
    ASSERT_FALSE(dlg->m_imgBackground.isNull());
    const QImage background = dlg->m_imgBackground.toImage();
    for (const QPoint at : {QPoint(0, 0), QPoint(300, 5), QPoint(20, 200), QPoint(600, 375)})
        EXPECT_EQ(image.pixelColor(at), background.pixelColor(at)) << at.x() << "," << at.y();
    // From the outside in: (63,63,63), white, (127,127,127), then the log's face.
    EXPECT_EQ(image.pixelColor(82, 80), QColor(63, 63, 63));
    EXPECT_EQ(image.pixelColor(83, 80), QColor(255, 255, 255));
    EXPECT_EQ(image.pixelColor(84, 80), QColor(127, 127, 127));
    EXPECT_EQ(image.pixelColor(86, 145), QColor(80, 80, 80));
}

TEST(EditFontTest, CellHeightIsThreeQuartersOfTheClientHeight)
{
    for (const auto& [client, cell] : {std::pair{20, 15}, {21, 15}, {26, 19}}) {
        QFont font = MainWindow::EditFont(client);
        EXPECT_LE(QFontMetrics(font).height(), cell) << client;
        font.setPixelSize(font.pixelSize() + 1);
        EXPECT_GT(QFontMetrics(font).height(), cell) << client;
    }
    // "Arial" is served by its metric twin.
    EXPECT_EQ(QFontInfo(MainWindow::EditFont(26)).family(), "Liberation Sans");
}

TEST_F(DialogTest, EnterDoesNothingEscapeCloses)
{
    ShowDialog();
    dlg->m_editUrl.setText("http://www.youtube.com/watch?v=abc");
    for (QWidget* target : std::initializer_list<QWidget*>{&dlg->m_editUrl, &dlg->m_editFolder,
                                                           &dlg->m_log, dlg.get()}) {
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Return);
        QTest::keyClick(target, Qt::Key_Enter);
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_TRUE(dlg->m_btnDownload.isEnabled());
    EXPECT_EQ(Entry(), "");

    QTest::keyClick(dlg.get(), Qt::Key_Escape);
    EXPECT_FALSE(dlg->isVisible());
}

TEST_F(DialogTest, CloseButtonCloses)
{
    ShowDialog();
    QTest::mouseClick(&dlg->m_btnClose, Qt::LeftButton);
    EXPECT_FALSE(dlg->isVisible());
}

TEST_F(DialogTest, ClickIntoTheAddressSelectsItAll)
{
    ShowDialog();
    dlg->m_editUrl.setText("http://www.youtube.com/watch?v=abc");
    dlg->m_btnDownload.setFocus();
    QTest::mouseClick(&dlg->m_editUrl, Qt::LeftButton, {}, QPoint(20, 15));
    QCoreApplication::processEvents();
    EXPECT_TRUE(dlg->m_editUrl.hasFocus());
    EXPECT_EQ(dlg->m_editUrl.selectedText(), dlg->m_editUrl.text());

    QTest::keyClick(&dlg->m_editUrl, Qt::Key_Tab);
    EXPECT_FALSE(dlg->m_editUrl.hasFocus());
    EXPECT_EQ(dlg->m_editUrl.selectedText(), dlg->m_editUrl.text());
}

TEST_F(DialogTest, BackgroundDragMovesTheWindow)
{
    ShowDialog();
    const QPoint before = dlg->pos();
    QTest::mousePress(dlg.get(), Qt::LeftButton, {}, QPoint(300, 5));
    QTest::mouseMove(dlg.get(), QPoint(340, 25));
    QTest::mouseRelease(dlg.get(), Qt::LeftButton, {}, QPoint(340, 25));
    EXPECT_EQ(dlg->pos(), before + QPoint(40, 20));
}

// A press on a log link opens it only when it is a web address.
TEST_F(DialogTest, LogLinksOpenOnlyWebAddresses)
{
    const struct {
        const char* link;
        const char* opened;
    } cases[] = {
        {"http://www.tamble.example/news", "http://www.tamble.example/news"},
        {"HTTPS://WWW.Example.COM/a?b=c", "https://www.example.com/a?b=c"},
        {"file:///etc/passwd", nullptr},
        {"/usr/bin/xterm", nullptr},
        {"javascript:alert(1)", nullptr},
        {"ftp://ftp.example.com/f", nullptr},
        {"http://", nullptr},
    };
    ShowDialog();
    for (const auto& c : cases) {
        opened.clear();
        dlg->m_log.Append("News: ");
        const int start = dlg->m_log.m_tailStart;
        dlg->m_log.SetTailLink();
        dlg->m_log.Append(QString::fromLatin1(c.link) + "\n");
        // Scrolled to the link, then pressed.
        dlg->m_log.verticalScrollBar()->setValue(dlg->m_log.verticalScrollBar()->maximum());
        QTextCursor cursor(dlg->m_log.document());
        cursor.setPosition(start + 1);
        const QPoint at = dlg->m_log.cursorRect(cursor).center() + QPoint(2, 0);
        QTest::mouseClick(dlg->m_log.viewport(), Qt::LeftButton, {}, at);
        EXPECT_EQ(opened, c.opened ? QStringList{c.opened} : QStringList{}) << c.link;
    }
}

TEST_F(DialogTest, WebsiteButtonOpensTheMakersSite)
{
    ShowDialog();
    QTest::mouseClick(&dlg->m_btnWebsite, Qt::LeftButton);
    EXPECT_EQ(opened, QStringList{"http://www.tamble.example/"});

    // Another maker's address in the settings.
    QTemporaryDir config;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
    QSettings(QStringLiteral("tamble"), QStringLiteral("tamble"))
        .setValue(QStringLiteral("services/Web"), QStringLiteral("https://maker.example"));
    QTest::mouseClick(&dlg->m_btnWebsite, Qt::LeftButton);
    EXPECT_EQ(opened, (QStringList{"http://www.tamble.example/", "https://maker.example/"}));
}

// A link dropped on the window fills the address box and waits on the button.
TEST_F(DialogTest, DroppedLinkFillsTheAddress)
{
    const auto uriList = [](const char* url) {
        auto data = std::make_unique<QMimeData>();
        data->setUrls({QUrl(QString::fromLatin1(url))});
        return data;
    };
    const auto text = [](const char* text) {
        auto data = std::make_unique<QMimeData>();
        data->setText(QString::fromLatin1(text));
        return data;
    };
    struct Case {
        const char* name;
        std::unique_ptr<QMimeData> data;
        const char* address;  // nullptr: refused
    };
    Case cases[] = {
        {"uri-list", uriList("http://www.youtube.com/watch?v=abc"),
         "http://www.youtube.com/watch?v=abc"},
        {"text", text("  http://video.google.com/videoplay?docid=1 \n"),
         "http://video.google.com/videoplay?docid=1"},
        {"text after blank lines", text("\n \nhttp://www.metacafe.com/watch/1/x/\nmore"),
         "http://www.metacafe.com/watch/1/x/"},
        {"blank text", text(" \n "), nullptr},
    };
    ShowDialog();
    for (Case& c : cases) {
        dlg->m_editUrl.setText("typed before");
        dlg->m_editUrl.setFocus();
        const QPoint at = dlg->m_editUrl.geometry().center();
        QDragEnterEvent enter(at, Qt::CopyAction, c.data.get(), Qt::LeftButton, {});
        QCoreApplication::sendEvent(dlg.get(), &enter);
        EXPECT_EQ(enter.isAccepted(), c.address != nullptr) << c.name;
        QDropEvent drop(at, Qt::CopyAction, c.data.get(), Qt::LeftButton, {});
        QCoreApplication::sendEvent(dlg.get(), &drop);
        EXPECT_EQ(dlg->m_editUrl.text(), c.address ? c.address : "typed before") << c.name;
        EXPECT_EQ(dlg->focusWidget(),
                  c.address ? static_cast<QWidget*>(&dlg->m_btnDownload) : &dlg->m_editUrl)
            << c.name;
    }
    EXPECT_FALSE(dlg->m_editUrl.acceptDrops()) << "the box would insert into its own text";
}

}  // namespace
