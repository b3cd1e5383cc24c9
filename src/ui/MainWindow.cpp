#include "ui/MainWindow.h"

#include "download/AddressLines.h"
#include "platform/ProgramSettings.h"
#include "version/ProgramVersion.h"
#include "ui/FolderChooser.h"
#include "ui/skin/EditFrame.h"
#include "ui/skin/GifResource.h"
#include "ui/skin/ResourceIds.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <utility>
#include <QUrl>
#include <QWindow>

namespace {

const QString kBannerName = QStringLiteral("Tamble Downloader\n");
const QString kInstructions = QStringLiteral(
    "1. Paste URL (like http://www.youtube.com/watch?v=Xh2ZQ3fa1Zc)\n"
    "2. Select output folder ('My Documents' is default)\n"
    "3. Press Download! button");

constexpr QSize kWindowSize(601, 376);
const QColor kMagenta(255, 0, 255);
const QColor kLabelText(200, 200, 100);
const QColor kEditText(220, 220, 220);
const QColor kEditBackground(100, 100, 100);

// One dialog unit is two pixels.
constexpr QRect Dlu(int x, int y, int width, int height)
{
    return QRect(2 * x, 2 * y, 2 * width, 2 * height);
}

constexpr QRect kUrlRect = Dlu(42, 92, 220, 14);
constexpr QRect kFolderRect = Dlu(42, 122, 220, 14);
constexpr QRect kSelectFolderRect = Dlu(263, 122, 14, 14);
constexpr QRect kCloseRect = Dlu(5, 169, 14, 14);
constexpr QRect kWebsiteRect = Dlu(5, 5, 14, 14);
constexpr QRect kLogRect = Dlu(42, 11, 166, 65);
constexpr QRect kLinkLabelRect = Dlu(42, 84, 26, 8);
constexpr QRect kFolderLabelRect = Dlu(42, 114, 55, 8);
constexpr QRect kDownloadRect = Dlu(263, 92, 14, 14);
constexpr QRect kHelpRect = Dlu(42, 147, 235, 30);

// The text area of an edit box: its window less the one-pixel border.
constexpr QRect EditClient(const QRect& window)
{
    return window.adjusted(1, 1, -1, -1);
}

// The dialog font, "Microsoft Sans Serif" 10 pt, or the face that stands in.
QFont DialogFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("Arial")});
    font.setPixelSize(13);
    return font;
}

void OpenInBrowser(const QString& url)
{
    QDesktopServices::openUrl(QUrl(url));
}

// The addresses a drop carries: each URL of a uri-list (a file's as its
// path), else each non-empty line of plain text.
QStringList DroppedLinks(const QMimeData& data)
{
    if (data.hasUrls() && !data.urls().isEmpty()) {
        QStringList links;
        for (const QUrl& url : data.urls()) {
            const QString link = url.isLocalFile() ? url.toLocalFile() : url.toString();
            if (!link.trimmed().isEmpty())
                links << link;
        }
        return links;
    }
    return data.hasText() ? AddressLines(data.text()) : QStringList();
}

}  // namespace

MainWindow::MainWindow(const QString& outputFolder, QWidget* parent)
    : QDialog(parent),
      m_icon(LoadIconResource(IDI_MAIN)),
      m_websiteButton(this),
      m_closeButton(this),
      m_folderButton(this),
      m_downloadButton(this),
      m_linkBox(this),
      m_folderBox(this),
      m_log(this),
      m_linkLabel(QStringLiteral("Link:"), this),
      m_folderLabel(QStringLiteral("Output directory:"), this),
      m_helpLabel(kInstructions, this),
      m_presenter({}, JobPresenter::Refresh::OnTimer),
      m_outputFolder(outputFolder),
      m_openUrl(OpenInBrowser)
{
    OnCreate();
    OnInitDialog();
    NameParts();
}

void MainWindow::NameParts()
{
    // The names tests and tools find the parts by.
    const std::pair<QObject*, const char*> parts[] = {
        {&m_linkBox, "link"},           {&m_folderBox, "folder"},       {&m_downloadButton, "download"},
        {&m_folderButton, "selectFolder"}, {&m_closeButton, "close"},          {&m_websiteButton, "website"},
        {&m_log, "log"},                {&m_linkLabel, "linkLabel"},     {&m_folderLabel, "folderLabel"},
        {&m_helpLabel, "help"},         {&m_job, "job"},          {&m_news, "newsChecker"},
        {&m_newsTimer, "newsTimer"},    {&m_queue, "queue"},            {&m_notifier, "notifier"},
        {&m_stopAction, "stopVideo"},   {&m_dropAction, "dropWaiting"},
    };
    for (const auto& [part, name] : parts)
        part->setObjectName(QLatin1String(name));
}

MainWindow::~MainWindow()
{
    StopWorkers();
    // The address box gives up the focus as it is destroyed, after the
    // dialog's own part is gone: it must not reach OnUrlFocus then.
    m_linkBox.removeEventFilter(this);
}

void MainWindow::OnCreate()
{
    const std::pair<QPixmap*, int> images[] = {
        {&m_background, IDR_GIF_BACKGROUND}, {&m_websiteFace, IDR_GIF_WEBSITE},
        {&m_closeFace, IDR_GIF_CLOSE},           {&m_folderFace, IDR_GIF_FOLDER},
        {&m_downloadFace, IDR_GIF_DOWNLOAD},
    };
    // The 2x pictures on a screen that asks for more than 1x. Only the
    // background is fitted here; the faces are after masking.
    const qreal ratio = devicePixelRatioF();
    for (const auto& [image, id] : images)
        *image = LoadGifResource(id, {}, ratio);
    m_background = AtRatio(m_background, ratio);
}

void MainWindow::OnInitDialog()
{
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint);
    setWindowTitle(QString::fromLatin1(ProgramVersion::kProductName));
    if (!m_icon.isNull())
        setWindowIcon(m_icon);
    setFixedSize(kWindowSize);
    setFont(DialogFont());
    setAcceptDrops(true);
    PlaceControls();
    SetColours();
    SetEditFont();
    SkinButtons();
    WriteBanner();
    m_folderBox.setText(m_outputFolder);

    m_job.setParent(this);
    m_queue.setParent(this);
    m_notifier.setParent(this);
    ConnectJob();
    AddQueueCommands();
    // An address nothing recognised: the maker's search, in the browser.
    connect(&m_job, &DownloadJob::finished, this, [this](const JobOutcome& outcome) {
        if (!outcome.searchUrl.isEmpty())
            OpenAddress(outcome.searchUrl);
    });
    m_news.setParent(this);
    connect(&m_news, &NewsChecker::newsReady, this, &MainWindow::ShowNews);
    m_newsPending = true;
    m_newsTimer.setParent(this);
    connect(&m_newsTimer, &QTimer::timeout, this, &MainWindow::ShowNews);
    m_newsTimer.start(kNewsPeriodMs);

    SetTooltips();
    NameForScreenReaders();
    ConnectCommands();
}

void MainWindow::PlaceControls()
{
    m_linkBox.setGeometry(FramedGeometry(EditClient(kUrlRect)));
    m_folderBox.setGeometry(FramedGeometry(EditClient(kFolderRect)));
    m_folderBox.setReadOnly(true);
    m_folderButton.setGeometry(kSelectFolderRect);
    m_closeButton.setGeometry(kCloseRect);
    m_websiteButton.setGeometry(kWebsiteRect);
    m_log.setGeometry(FramedGeometry(kLogRect));
    m_linkLabel.setGeometry(kLinkLabelRect);
    m_folderLabel.setGeometry(kFolderLabelRect);
    m_downloadButton.setGeometry(kDownloadRect);
    m_helpLabel.setGeometry(kHelpRect);
    for (QLabel* label : {&m_linkLabel, &m_folderLabel, &m_helpLabel})
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // Drops land on the window, which puts them into the address box.
    m_linkBox.setAcceptDrops(false);
    m_folderBox.setAcceptDrops(false);

    setTabOrder(&m_linkBox, &m_folderBox);
    setTabOrder(&m_folderBox, &m_folderButton);
    setTabOrder(&m_folderButton, &m_closeButton);
    setTabOrder(&m_closeButton, &m_websiteButton);
    setTabOrder(&m_websiteButton, &m_log);
    setTabOrder(&m_log, &m_downloadButton);
}

void MainWindow::SetColours()
{
    QPalette window = palette();
    window.setColor(QPalette::Window, Qt::black);
    setPalette(window);

    for (QLabel* label : {&m_linkLabel, &m_folderLabel, &m_helpLabel}) {
        QPalette colours = label->palette();
        colours.setColor(QPalette::WindowText, kLabelText);
        label->setPalette(colours);
        label->setAutoFillBackground(false);
    }
    for (SkinEdit* edit : {&m_linkBox, &m_folderBox}) {
        QPalette colours = edit->palette();
        colours.setColor(QPalette::Text, kEditText);
        colours.setColor(QPalette::Base, kEditBackground);
        colours.setColor(QPalette::Window, kEditBackground);
        edit->setPalette(colours);
    }
    m_log.setFont(font());
}

QFont MainWindow::EditFont(int clientHeight)
{
    const int cellHeight = clientHeight * 3 / 4;
    QFont font(QStringLiteral("Arial"));
    // The height is the whole character cell, as a font's line height, not
    // the size of its em square.
    int pixelSize = cellHeight;
    font.setPixelSize(pixelSize);
    while (pixelSize > 1 && QFontMetrics(font).height() > cellHeight)
        font.setPixelSize(--pixelSize);
    return font;
}

void MainWindow::SetEditFont()
{
    const QFont font = EditFont(EditClient(kUrlRect).height());
    m_linkBox.setFont(font);
    m_folderBox.setFont(font);
}

void MainWindow::SkinButtons()
{
    const std::pair<SkinButton*, const QPixmap*> buttons[] = {
        {&m_websiteButton, &m_websiteFace},
        {&m_closeButton, &m_closeFace},
        {&m_folderButton, &m_folderFace},
        {&m_downloadButton, &m_downloadFace},
    };
    for (const auto& [button, image] : buttons) {
        button->SetSkinBitmap(*image, kMagenta);
        for (const auto entry : {ImageButton::FaceColour::BackgroundIn, ImageButton::FaceColour::BackgroundOut,
                                 ImageButton::FaceColour::BackgroundFocus})
            button->SetStateColor(entry, Qt::black);
        button->SetHoverCursor(IDC_LINK_CURSOR);
    }
}

void MainWindow::WriteBanner()
{
    m_log.SetTailWhite();
    m_log.Append(kBannerName);
    m_log.SetTailWhite();
    m_log.Append(QStringLiteral("Version %1\n").arg(QLatin1String(ProgramVersion::kText)));
}

void MainWindow::SetTooltips()
{
    m_websiteButton.setToolTip(QStringLiteral("Online downloader"));
    m_closeButton.setToolTip(QStringLiteral("Close"));
    m_downloadButton.setToolTip(QStringLiteral("Download / Search"));
    m_folderButton.setToolTip(QStringLiteral("Select output folder"));
}

void MainWindow::NameForScreenReaders()
{
    // The image buttons show no text: a screen reader says these names, and
    // the tooltip as the description.
    const std::pair<QWidget*, const char*> names[] = {
        {&m_websiteButton, "Web site"}, {&m_closeButton, "Close"},
        {&m_folderButton, "Output folder"}, {&m_downloadButton, "Download"},
        {&m_log, "Activity log"},
    };
    for (const auto& [control, name] : names) {
        control->setAccessibleName(QLatin1String(name));
        control->setAccessibleDescription(control->toolTip());
    }
    // The edit boxes are named by their labels.
    m_linkLabel.setBuddy(&m_linkBox);
    m_folderLabel.setBuddy(&m_folderBox);
}

void MainWindow::ConnectCommands()
{
    connect(&m_websiteButton, &QAbstractButton::clicked, this, &MainWindow::OnWebsite);
    connect(&m_closeButton, &QAbstractButton::clicked, this, &MainWindow::OnCloseButton);
    connect(&m_folderButton, &QAbstractButton::clicked, this, &MainWindow::OnSelectFolder);
    connect(&m_downloadButton, &QAbstractButton::clicked, this, &MainWindow::OnDownload);
    connect(&m_log, &ActivityLog::LinkPressed, this, &MainWindow::OnLogLink);
    m_linkBox.installEventFilter(this);
}

void MainWindow::OnDownload()
{
    const QString url = m_linkBox.text();
    const bool behindJob = m_queue.Running();
    if (behindJob && url.trimmed().isEmpty())
        return;
    // Nothing is added for the address of a job running or waiting (the
    // second press of a double click); behind a running job, the box is
    // then free for the next address.
    if (Enqueue({url}) > 0 && behindJob)
        m_linkBox.clear();
    // Ready for the next address to be pasted over this one.
    m_linkBox.setFocus(Qt::OtherFocusReason);
    m_linkBox.selectAll();
}

void MainWindow::Download(const QString& url)
{
    m_linkBox.setText(url);
    OnDownload();
}

bool MainWindow::PasteInto()
{
    const QString text = QGuiApplication::clipboard()->text();
    const QStringList lines = AddressLines(text);
    if (lines.size() > 1) {
        Enqueue(lines);
        return true;
    }
    // One address goes into the box without the blanks and line ends around it.
    if (lines.size() == 1 && lines.front() != text) {
        m_linkBox.insert(lines.front());
        return true;
    }
    return false;
}

void MainWindow::OnSelectFolder()
{
    FolderChooser chooser(this);
    chooser.SetPath(m_outputFolder);
    if (chooser.exec() == QDialog::Accepted) {
        m_outputFolder = chooser.GetPath();
        m_folderBox.setText(m_outputFolder);
        emit outputFolderChosen(m_outputFolder);
    }
}

void MainWindow::OnWebsite()
{
    OpenAddress(ProgramSettings::MakerWeb() + QLatin1Char('/'));
}

void MainWindow::OnCloseButton()
{
    reject();
}

void MainWindow::OnLogLink(int start, int end)
{
    QTextCursor range(m_log.document());
    range.setPosition(start);
    range.setPosition(end, QTextCursor::KeepAnchor);
    m_log.setTextCursor(range);
    OpenAddress(range.selectedText());
}

void MainWindow::OpenAddress(const QString& text)
{
    // Log links come from the network: never a file, a program or another scheme.
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return;
    if (m_openUrl)
        m_openUrl(url.toString(QUrl::FullyEncoded));
}

void MainWindow::OnUrlFocus()
{
    m_linkBox.selectAll();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &m_linkBox && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste) && PasteInto())
        return true;
    if (watched == &m_linkBox &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        // The edit's own handling first: it drops the selection on leaving.
        static_cast<QObject&>(m_linkBox).event(event);
        OnUrlFocus();
        // A click that gave the focus places the caret after this; select again then.
        if (event->type() == QEvent::FocusIn)
            QTimer::singleShot(0, &m_linkBox, [this] { OnUrlFocus(); });
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void MainWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (!m_background.isNull())
        painter.drawPixmap(0, 0, m_background);
}

void MainWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The checker's first request loads libcurl and its libraries, which
    // would hold the dynamic loader while the window still needs it: it
    // starts from the event loop once the window is shown.
    if (!m_newsStarted) {
        m_newsStarted = true;
        QTimer::singleShot(0, this, [this] {
            // What the last close or a crash left goes first.
            ContinueKept();
            m_news.Start();
        });
    }
}

void MainWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QDialog::mousePressEvent(event);
    // The background is the caption: the window system moves the window if
    // it can, otherwise the window follows the mouse.
    if (windowHandle() && windowHandle()->startSystemMove())
        return;
    m_dragOffset = event->globalPosition().toPoint() - pos();
}

void MainWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragOffset && (event->buttons() & Qt::LeftButton))
        move(event->globalPosition().toPoint() - *m_dragOffset);
    else
        QDialog::mouseMoveEvent(event);
}

void MainWindow::mouseReleaseEvent(QMouseEvent* event)
{
    m_dragOffset.reset();
    QDialog::mouseReleaseEvent(event);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (!DroppedLinks(*event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event)
{
    const QStringList links = DroppedLinks(*event->mimeData());
    if (links.isEmpty())
        return;
    event->acceptProposedAction();
    // One goes into the box to be looked at first; several are queued.
    if (links.size() > 1) {
        Enqueue(links);
        return;
    }
    m_linkBox.setText(links.front());
    m_downloadButton.setFocus(Qt::OtherFocusReason);
}

void MainWindow::done(int result)
{
    // The window goes at once; the job and the checker are stopped behind it.
    QDialog::done(result);
    StopWorkers();
}

void MainWindow::StopWorkers()
{
    // Nothing of the job reaches the log once the window has gone, and
    // nothing waiting in the queue starts; the running job keeps what it
    // fetched, and the queue is written down, for the next start. Once:
    // the queue is let go after that.
    if (std::exchange(m_workersStopped, true))
        return;
    m_queue.disconnect(this);
    m_job.disconnect(&m_presenter);
    m_job.Suspend();
    m_job.Wait();
    // Written as it stands now that the job's worker has ended: a job that
    // got through in the meantime is not done again at the next start.
    KeepQueue(m_queue.PendingOnceEnded(m_job.Outcome()));
    m_queue.Suspend();
    m_news.disconnect(this);
    m_news.Stop();
    m_newsTimer.stop();
}
