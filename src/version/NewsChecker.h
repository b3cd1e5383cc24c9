#pragma once

#include "platform/HttpSession.h"
#include "sites/FieldExtractor.h"
#include "version/ProgramVersion.h"

#include <QEvent>
#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>

// Event type of the checker's "news ready" message, numbered like the window
// message; posted with wParam 1, lParam 0.
inline constexpr QEvent::Type WM_NEWS_READY = static_cast<QEvent::Type>(1224);

// Posted by the checker once m_fields holds the answer.
class NewsReadyEvent : public QEvent {
public:
    NewsReadyEvent() : QEvent(WM_NEWS_READY) {}

    int wParam() const { return 1; }
    int lParam() const { return 0; }
};

// Asks the maker's version service, in the background, for the news lines
// and keeps them in m_fields. Retries after network failures.
class NewsChecker : public HttpSession {
public:
    static constexpr std::size_t kReplyBytes = 4096;
    static constexpr char kMarker[] = "jsInfo";
    static constexpr std::chrono::milliseconds kRetryPeriod{120000};
    // News lines live under the keys l00 to l39 of m_fields.
    static constexpr int kNewsLines = 40;

    explicit NewsChecker(std::chrono::milliseconds retryPeriod = kRetryPeriod);
    // Stops the thread (its transfer aborted, its wait woken) and joins it.
    ~NewsChecker() override;

    // Starts the checker's thread and returns at once; later calls, and calls
    // after Stop, do nothing.
    void Start();
    // Stops and joins the thread; safe to call more than once.
    void Stop();
    // The thread has ended: answered, given up, failed or stopped.
    bool Finished() const { return m_finished.load(std::memory_order_acquire); }

    // The address the checker asks.
    static QString CheckUrl();
    // The key of news line index (0 to kNewsLines - 1): "l00", "l01", ...
    static QString NewsKey(int index);

    // The raw answer: up to kReplyBytes, then a zero byte.
    std::unique_ptr<char[]> m_reply;
    // Filled before m_done is set, never written after.
    CParserJSON m_fields;
    // Receives WM_NEWS_READY; may be set after Start.
    std::atomic<QObject*> m_hwnd{nullptr};
    // Set with release ordering once m_fields is complete; read with acquire.
    std::atomic<bool> m_done{false};

private:
    static int ThreadProc(NewsChecker* version);
    // Asks until there is an answer, the answer lacks the marker, or Stop.
    void Run();
    // One request; throws InternetError when the network fails.
    void Ask();
    // The answer's text, cut at kReplyBytes.
    QString FetchReply();
    void Publish(const QString& reply, qsizetype markerAt);
    // Sleeps the retry period; false when Stop woke it.
    bool WaitBeforeRetry();
    bool Stopping();

    const std::chrono::milliseconds m_retryPeriod;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::atomic<bool> m_finished{false};
    std::thread m_thread;
};
