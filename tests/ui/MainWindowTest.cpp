// The main window as a person meets it: its look, keys, links and drops.
#include "ui/DialogTest.h"
#include "ui/skin/GifResource.h"
#include "ui/skin/ResourceIds.h"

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
    // Equal minimum and maximum sizes hold the window at exactly 601 by 376.
    EXPECT_EQ(dlg->minimumSize(), dlg->maximumSize());
    EXPECT_TRUE(dlg->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(dlg->windowType(), Qt::Window) << "a window of its own, with a taskbar entry";

    // Text boxes cover their text area and the rings around it.
    EXPECT_EQ(LinkBox(*dlg).geometry(), QRect(83, 183, 442, 30));
    EXPECT_EQ(FolderBox(*dlg).geometry(), QRect(83, 243, 442, 30));
    EXPECT_EQ(Log(*dlg).geometry(), QRect(82, 20, 336, 134));
    EXPECT_EQ(DownloadButton(*dlg).geometry(), QRect(526, 184, 28, 28));
    EXPECT_EQ(SelectFolderButton(*dlg).geometry(), QRect(526, 244, 28, 28));
    EXPECT_EQ(CloseButton(*dlg).geometry(), QRect(10, 338, 28, 28));
    EXPECT_EQ(WebsiteButton(*dlg).geometry(), QRect(10, 10, 28, 28));
    EXPECT_EQ(LinkLabel(*dlg).text(), "Link:");
    EXPECT_EQ(FolderLabel(*dlg).text(), "Output directory:");
    // The help text is three lines split on line feeds; only the ends of the first line are
    // checked, so the sample address inside it may vary.
    const QStringList help = HelpLabel(*dlg).text().split('\n');
    ASSERT_EQ(help.size(), 3);
    EXPECT_TRUE(help[0].startsWith("1. Paste URL (like http://www.youtube.com/watch?v="));
    EXPECT_TRUE(help[0].endsWith(")"));
    EXPECT_EQ(help[1], "2. Select output folder ('My Documents' is default)");
    EXPECT_EQ(help[2], "3. Press Download! button");

    EXPECT_EQ(WebsiteButton(*dlg).toolTip(), "Online downloader");
    EXPECT_EQ(CloseButton(*dlg).toolTip(), "Close");
    EXPECT_EQ(DownloadButton(*dlg).toolTip(), "Download / Search");
    EXPECT_EQ(SelectFolderButton(*dlg).toolTip(), "Select output folder");
    // Tooltip colours are checked on QToolTip's application-wide palette, not on each button.
    EXPECT_EQ(QToolTip::palette().color(QPalette::ToolTipBase), QColor(0, 0, 0));
    EXPECT_EQ(QToolTip::palette().color(QPalette::ToolTipText), QColor(200, 200, 200));

    EXPECT_TRUE(FolderBox(*dlg).isReadOnly());
    EXPECT_EQ(FolderBox(*dlg).text(), folder);
    EXPECT_EQ(LinkBox(*dlg).palette().color(QPalette::Text), QColor(220, 220, 220));
    EXPECT_EQ(LinkBox(*dlg).palette().color(QPalette::Base), QColor(100, 100, 100));
    EXPECT_EQ(LinkLabel(*dlg).palette().color(QPalette::WindowText), QColor(200, 200, 100));
}

TEST_F(DialogTest, TabOrder)
{
    // Focus moves only between widgets of a shown window, so the dialog is shown before Tab is
    // pressed.
    ShowDialog();
    LinkBox(*dlg).setFocus();
    // Seven Tab presses, starting in the link box, visit every control and wrap back to the link
    // box, which is why the list ends where it began.
    QWidget* const order[] = {&FolderBox(*dlg), &SelectFolderButton(*dlg),  &CloseButton(*dlg),
                              &WebsiteButton(*dlg), &Log(*dlg),        &DownloadButton(*dlg),
                              &LinkBox(*dlg)};
    for (QWidget* next : order) {
        // Each press goes to whichever widget holds focus now, so one wrong step fails at the
        // first control out of place.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next) << next->metaObject()->className();
    }
}

// The background picture unscaled, the log's rings and its face.
TEST_F(DialogTest, PaintsBackgroundAndLogFrame)
{
    ShowDialog();
    const QImage image = dlg->grab().toImage();
    const QImage background = LoadGifResource(IDR_GIF_BACKGROUND).toImage();
    ASSERT_FALSE(background.isNull());
    // The four points are corners and edges away from every control, where only the background
    // shows; equal colours there mean the picture is drawn at its own size.
    for (const QPoint at : {QPoint(0, 0), QPoint(300, 5), QPoint(20, 200), QPoint(600, 375)})
        EXPECT_EQ(image.pixelColor(at), background.pixelColor(at)) << at.x() << "," << at.y();
    // From the outside in: (63,63,63), white, (127,127,127), then the log's face.
    EXPECT_EQ(image.pixelColor(82, 80), QColor(63, 63, 63));
    EXPECT_EQ(image.pixelColor(83, 80), QColor(255, 255, 255));
    EXPECT_EQ(image.pixelColor(84, 80), QColor(127, 127, 127));
    // (86,145) lies inside the log's box at (82,20), 336 by 134, past the three one-pixel rings,
    // so it shows the face colour.
    EXPECT_EQ(image.pixelColor(86, 145), QColor(80, 80, 80));
}

TEST(EditFontTest, CellHeightIsThreeQuartersOfTheClientHeight)
{
    // Each client height must yield the largest pixel size whose line height fits three quarters
    // of it: 20 gives 15, 21 gives 15.75 cut to 15, 26 gives 19.5 cut to 19.
    for (const auto& [client, cell] : {std::pair{20, 15}, {21, 15}, {26, 19}}) {
        QFont font = MainWindow::EditFont(client);
        EXPECT_LE(QFontMetrics(font).height(), cell) << client;
        // One pixel more must overflow the cell, which proves the chosen size is the largest that
        // fits and not merely some smaller one.
        font.setPixelSize(font.pixelSize() + 1);
        EXPECT_GT(QFontMetrics(font).height(), cell) << client;
    }
    // "Arial" is served by its metric twin.
    EXPECT_EQ(QFontInfo(MainWindow::EditFont(26)).family(), "Liberation Sans");
}

TEST_F(DialogTest, EnterDoesNothingEscapeCloses)
{
    ShowDialog();
    LinkBox(*dlg).setText("http://www.youtube.com/watch?v=abc");
    // Both Return and the keypad Enter go to each box and to the window itself.
    for (QWidget* target : std::initializer_list<QWidget*>{&LinkBox(*dlg), &FolderBox(*dlg),
                                                           &Log(*dlg), dlg.get()}) {
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Return);
        QTest::keyClick(target, Qt::Key_Enter);
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(dlg->isVisible());
    // An enabled Download button and an empty Entry() show that no job was started by any of those
    // keys.
    EXPECT_TRUE(DownloadButton(*dlg).isEnabled());
    EXPECT_EQ(Entry(), "");

    QTest::keyClick(dlg.get(), Qt::Key_Escape);
    EXPECT_FALSE(dlg->isVisible());
}

TEST_F(DialogTest, CloseButtonCloses)
{
    ShowDialog();
    QTest::mouseClick(&CloseButton(*dlg), Qt::LeftButton);
    EXPECT_FALSE(dlg->isVisible());
}

TEST_F(DialogTest, ClickIntoTheAddressSelectsItAll)
{
    ShowDialog();
    LinkBox(*dlg).setText("http://www.youtube.com/watch?v=abc");
    DownloadButton(*dlg).setFocus();
    // Focus starts on the Download button, so this click is what brings focus into the box;
    // (20,15) lands inside its 442 by 30 area.
    QTest::mouseClick(&LinkBox(*dlg), Qt::LeftButton, {}, QPoint(20, 15));
    // Lets queued reactions to the focus change run before the selection is read.
    QCoreApplication::processEvents();
    EXPECT_TRUE(LinkBox(*dlg).hasFocus());
    EXPECT_EQ(LinkBox(*dlg).selectedText(), LinkBox(*dlg).text());

    // Leaving the box with Tab must not drop the whole-text selection.
    QTest::keyClick(&LinkBox(*dlg), Qt::Key_Tab);
    EXPECT_FALSE(LinkBox(*dlg).hasFocus());
    EXPECT_EQ(LinkBox(*dlg).selectedText(), LinkBox(*dlg).text());
}

TEST_F(DialogTest, BackgroundDragMovesTheWindow)
{
    ShowDialog();
    const QPoint before = dlg->pos();
    // (300,5) is bare background, so the press starts a drag; moving to (340,25) is 40 right and
    // 20 down, and the window must move by that same offset.
    QTest::mousePress(dlg.get(), Qt::LeftButton, {}, QPoint(300, 5));
    QTest::mouseMove(dlg.get(), QPoint(340, 25));
    QTest::mouseRelease(dlg.get(), Qt::LeftButton, {}, QPoint(340, 25));
    EXPECT_EQ(dlg->pos(), before + QPoint(40, 20));
}

// A press on a log link opens it only when it is a web address.
TEST_F(DialogTest, LogLinksOpenOnlyWebAddresses)
{
    // An expected address for http and https links, with scheme and host lowercased but path and
    // query kept; nullptr for every other scheme and for an address with no host.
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
        // Cleared per case, so each check sees only the address opened by this click.
        opened.clear();
        Log(*dlg).Append("News: ");
        // Read before the link text is appended, so start + 1 falls on the link's first
        // characters.
        const int start = Log(*dlg).TailStart();
        Log(*dlg).SetTailLink();
        Log(*dlg).Append(QString::fromLatin1(c.link) + "\n");
        // Scrolled to the link, then pressed.
        Log(*dlg).verticalScrollBar()->setValue(Log(*dlg).verticalScrollBar()->maximum());
        QTextCursor cursor(Log(*dlg).document());
        cursor.setPosition(start + 1);
        // The cursor box's centre, moved 2 pixels right, lands on the link text itself.
        const QPoint at = Log(*dlg).cursorRect(cursor).center() + QPoint(2, 0);
        QTest::mouseClick(Log(*dlg).viewport(), Qt::LeftButton, {}, at);
        EXPECT_EQ(opened, c.opened ? QStringList{c.opened} : QStringList{}) << c.link;
    }
}

TEST_F(DialogTest, WebsiteButtonOpensTheMakersSite)
{
    ShowDialog();
    QTest::mouseClick(&WebsiteButton(*dlg), Qt::LeftButton);
    EXPECT_EQ(opened, QStringList{"http://www.tamble.example/"});

    // Another maker's address in the settings.
    QTemporaryDir config;
    // Settings are pointed at an empty temporary folder so the written value stays out of the real
    // user settings.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
    QSettings(QStringLiteral("tamble"), QStringLiteral("tamble"))
        .setValue(QStringLiteral("services/Web"), QStringLiteral("https://maker.example"));
    QTest::mouseClick(&WebsiteButton(*dlg), Qt::LeftButton);
    // The second click reads the new setting at once, and the opened address gains a trailing
    // slash.
    EXPECT_EQ(opened, (QStringList{"http://www.tamble.example/", "https://maker.example/"}));
}

// One link dropped on the window fills the address box and waits on the
// button (several are queued at once).
TEST_F(DialogTest, DroppedLinkFillsTheAddress)
{
    // One builder carries a URL list, the other plain text, so both drop formats are tried.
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
    // Text is trimmed and blank lines around the address are skipped; text holding only spaces and
    // line feeds is refused.
    Case cases[] = {
        {"uri-list", uriList("http://www.youtube.com/watch?v=abc"),
         "http://www.youtube.com/watch?v=abc"},
        {"text", text("  http://video.google.com/videoplay?docid=1 \n"),
         "http://video.google.com/videoplay?docid=1"},
        {"text after blank lines", text("\n \nhttp://www.metacafe.com/watch/1/x/\n \n"),
         "http://www.metacafe.com/watch/1/x/"},
        {"blank text", text(" \n "), nullptr},
    };
    ShowDialog();
    for (Case& c : cases) {
        LinkBox(*dlg).setText("typed before");
        LinkBox(*dlg).setFocus();
        const QPoint at = LinkBox(*dlg).geometry().center();
        // Enter and drop go to the window, not to the box, at the box's centre; acceptance of the
        // enter event must match whether the case has an address.
        QDragEnterEvent enter(at, Qt::CopyAction, c.data.get(), Qt::LeftButton, {});
        QCoreApplication::sendEvent(dlg.get(), &enter);
        EXPECT_EQ(enter.isAccepted(), c.address != nullptr) << c.name;
        QDropEvent drop(at, Qt::CopyAction, c.data.get(), Qt::LeftButton, {});
        QCoreApplication::sendEvent(dlg.get(), &drop);
        // A refused drop leaves the typed text and focus in the link box; an accepted one moves
        // focus to Download.
        EXPECT_EQ(LinkBox(*dlg).text(), c.address ? c.address : "typed before") << c.name;
        EXPECT_EQ(dlg->focusWidget(),
                  c.address ? static_cast<QWidget*>(&DownloadButton(*dlg)) : &LinkBox(*dlg))
            << c.name;
    }
    EXPECT_FALSE(LinkBox(*dlg).acceptDrops()) << "the box would insert into its own text";
}

}  // namespace
