#pragma once

#include "platform/HttpSession.h"
#include "sites/FieldExtractor.h"
#include "version/ProgramVersion.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>

// Asks the maker's version service, in the background, for the news lines
// and keeps them. Retries after network failures.
class NewsChecker : public QObject {
    Q_OBJECT
public:
    static constexpr std::size_t kReplyBytes = 4096;
    static constexpr char kMarker[] = "jsInfo";
    static constexpr std::chrono::milliseconds kRetryPeriod{120000};
    // News lines live under the keys l00 to l39 of the answer.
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

    // Takes a service's answer as the thread does once it has arrived: the
    // object after the marker becomes the news and newsReady() is emitted;
    // an answer without the marker is dropped. Only before any answer.
    void TakeAnswer(const QString& reply);

    // The answer has been taken; the news below stay as they are from then on.
    bool Answered() const { return m_done.load(std::memory_order_acquire); }
    // The answer's fields; empty until Answered().
    const CParserJSON& Fields() const;
    // News line `index` (0 to kNewsLines - 1) as the answer gives it: kind
    // letter first; empty when missing or before the answer.
    QString NewsValue(int index) const;

signals:
    // The news have arrived (emitted on the checker's thread).
    void newsReady();

private:
    static int ThreadProc(NewsChecker* version);
    // Asks until there is an answer, the answer lacks the marker, or Stop.
    void Run();
    // One request; throws InternetError when the network fails.
    void Ask();
    // The answer's text, cut at kReplyBytes.
    QString FetchReply();
    // Sleeps the retry period; false when Stop woke it.
    bool WaitBeforeRetry();
    bool Stopping();

    // The raw answer: up to kReplyBytes, then a zero byte.
    std::unique_ptr<char[]> m_reply;
    // Filled before m_done is set, never written after.
    CParserJSON m_fields;
    // Set with release ordering once m_fields is complete; read with acquire.
    std::atomic<bool> m_done{false};
    static inline const CParserJSON s_noFields{};

    const std::chrono::milliseconds m_retryPeriod;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::atomic<bool> m_finished{false};
    HttpSession m_session;
    std::thread m_thread;
};
