#pragma once

#include <QEvent>

// Status codes of a download job (wParam of the status event).
enum : int {
    STATUS_IDLE = 0,
    STATUS_GETTING_INFO = 1,
    STATUS_DOWNLOADING = 2,
    STATUS_CONVERTING = 3,
    STATUS_SEARCHING = 4,
    STATUS_DONE = 5,
};

// Error codes of a download job (lParam of STATUS_DONE).
enum : int {
    JOB_ERROR_NONE = 0,
    JOB_ERROR_SHORT_STREAM = 1,
    JOB_ERROR_INTERNET = 2,
    JOB_ERROR_OTHER = 3,
    JOB_ERROR_CONVERT = 4,
};

// Event type of the job's status messages, numbered like the window message.
inline constexpr QEvent::Type WM_DOWNLOAD_STATUS = static_cast<QEvent::Type>(1124);

// Posted by the job's worker to its target object.
class DownloadStatusEvent : public QEvent {
public:
    DownloadStatusEvent(int wParam, int lParam)
        : QEvent(WM_DOWNLOAD_STATUS), m_wParam(wParam), m_lParam(lParam) {}

    int wParam() const { return m_wParam; }
    int lParam() const { return m_lParam; }

private:
    int m_wParam;
    int m_lParam;
};
