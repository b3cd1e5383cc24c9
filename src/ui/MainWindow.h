#pragma once

#include "download/DownloadJob.h"
#include "download/JobPresenter.h"
#include "download/JobQueue.h"
#include "platform/OpenUrl.h"
#include "ui/ActivityLog.h"
#include "ui/DesktopNotifier.h"
#include "ui/skin/SkinButton.h"
#include "ui/skin/SkinEdit.h"
#include "version/NewsChecker.h"

#include <QAction>
#include <QDialog>
#include <QFont>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QTimer>

#include <optional>

// The program's main window: a frameless skinned dialog with the address and
// folder boxes, four image buttons and the activity log. It owns the download
// job, its queue and the news checker, turns clicks, pastes and drops into
// jobs and browser calls, and the job's queued signals and its two timers
// into log text.
class MainWindow : public QDialog {
    Q_OBJECT
public:
    static constexpr int kNewsPeriodMs = 61000;
    // The keys of the log menu's two queue commands, in the whole window.
    static constexpr QKeyCombination kStopKeys = Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_S;
    static constexpr QKeyCombination kDropKeys = Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_D;

    // Opens on outputFolder, shown in the folder box until the folder
    // chooser gives another.
    explicit MainWindow(const QString& outputFolder, QWidget* parent = nullptr);
    // Stops and joins the job and the checker before anything they use goes.
    ~MainWindow() override;

    // How addresses reach the browser; only http and https ones are handed on.
    void SetOpenUrl(OpenUrlFunction openUrl) { m_openUrl = std::move(openUrl); }

    // Puts url into the address box and starts its download.
    void Download(const QString& url);
    // Puts each address at the end of the queue; the first starts at once
    // when nothing runs. A "~/" at the start is the home folder. An address
    // already running or waiting for the same folder is left out. Returns how
    // many were added.
    qsizetype Enqueue(const QStringList& addresses);

    // The edit boxes' font: "Arial" whose cell height is three quarters of
    // the edit's client height.
    static QFont EditFont(int clientHeight);

    // The news lines are due: since the start or the last job's end, none
    // have been shown.
    bool NewsDue() const { return m_newsPending; }

signals:
    // The user chose another output folder.
    void outputFolderChosen(const QString& folder);

public slots:
    // Appends the news lines when they are due, have arrived and no job runs.
    void ShowNews();
    // Enter does nothing: no default button, no closing.
    void accept() override {}
    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void OnDownload();
    void OnSelectFolder();
    void OnWebsite();
    void OnCloseButton();
    void OnLogLink(int start, int end);
    // Opens text in the browser when it is an http or https address.
    void OpenAddress(const QString& text);
    void NameParts();
    void OnCreate();
    void OnInitDialog();
    void PlaceControls();
    void SetColours();
    void SetEditFont();
    void SkinButtons();
    void WriteBanner();
    void ConnectCommands();
    void SetTooltips();
    void NameForScreenReaders();
    void OnUrlFocus();
    void ConnectJob();
    // The log menu's commands on the queue, with their window-wide keys.
    void AddQueueCommands();
    // Enables them for what runs and waits now; the drop names the number.
    void UpdateQueueCommands();
    void OnStopCurrent();
    void OnDropWaiting();
    void OnJobStarted();
    // Whether to keep a current yt-dlp: asked once, the answer stored.
    void AskKeepCurrent(const QString& question);
    void OnJobFinished(const QStringList& remarks);
    // Tells the user, when the window is not the active one, that the last
    // job of the queue has ended.
    void OnQueueFinished(const QueueTally& tally);
    // Ctrl+V in the address box: several lines go to the queue, one line
    // into the box trimmed; false leaves the paste to the box.
    bool PasteInto();
    void StopWorkers();
    // The settings file as it is now, for the jobs added from now on.
    static JobSettings StoredJobSettings();
    // The queue as it stands, written down for the next start; and what
    // the last start or a crash left, taken up again.
    void SaveKeptQueue();
    void KeepQueue(const QList<QueuedVideo>& videos);
    void ContinueKept();
    bool JobRunning() const;

    QIcon m_icon;
    QPixmap m_background, m_websiteFace, m_closeFace, m_folderFace, m_downloadFace;
    SkinButton m_websiteButton, m_closeButton, m_folderButton, m_downloadButton;
    SkinEdit m_linkBox, m_folderBox;
    ActivityLog m_log;
    QLabel m_linkLabel, m_folderLabel, m_helpLabel;
    NewsChecker m_news;
    DownloadJob m_job;
    // Goes before the job it runs.
    JobQueue m_queue{m_job};
    JobPresenter m_presenter;
    DesktopNotifier m_notifier;
    QAction m_stopAction, m_dropAction;
    QTimer m_newsTimer;
    bool m_newsPending = false;
    bool m_keepCurrentAsked = false;
    QString m_outputFolder;
    // The checker starts once, after the window's first paint.
    bool m_newsStarted = false;
    // Closed: the workers are stopped and the queue written down.
    bool m_workersStopped = false;
    // The queue could not be written down; said once.
    bool m_keptQueueFailed = false;
    OpenUrlFunction m_openUrl;
    // Where a background drag started, when the window system cannot move it.
    std::optional<QPoint> m_dragOffset;
};
