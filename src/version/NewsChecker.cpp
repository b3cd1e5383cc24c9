/*
 * Makes one background request to the check address and keeps the fields that follow the marker.
 * Start launches ThreadProc, which runs Run until there is an answer, the answer lacks the marker,
 * or Stop is called. Network failures wait m_retryPeriod on the condition variable and then retry.
 * Stop sets m_stopping under the mutex, wakes the wait, aborts the session and joins.
 */
#include "version/NewsChecker.h"

#include "platform/Errors.h"
#include "platform/ProgramSettings.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstring>

// m_reply has one extra byte for the terminating zero that FetchReply writes.
NewsChecker::NewsChecker(std::chrono::milliseconds retryPeriod)
    : m_reply(new char[kReplyBytes + 1]),
      m_retryPeriod(retryPeriod),
      m_session(QString::fromLatin1(ProgramVersion::kProductName))
{
    m_reply[0] = 0;
}

NewsChecker::~NewsChecker()
{
    Stop();
}

QString NewsChecker::CheckUrl()
{
    return ProgramSettings::MakerWeb() + QStringLiteral("/check?v=%1").arg(ProgramVersion::kNumber);
}

QString NewsChecker::NewsKey(int index)
{
    // Example: 7 gives "l07" and 12 gives "l12": width 2, base 10, padded with zeros.
    return QStringLiteral("l%1").arg(index, 2, 10, QLatin1Char('0'));
}

void NewsChecker::Start()
{
    std::lock_guard lock(m_mutex);
    // m_stopping is never cleared, so a stopped checker cannot be started again.
    if (m_thread.joinable() || m_stopping)
        return;
    m_thread = std::thread(&NewsChecker::ThreadProc, this);
}

void NewsChecker::Stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    // Aborting ends a transfer in progress, so join does not wait on the network.
    m_session.Abort();
    if (m_thread.joinable())
        m_thread.join();
}

int NewsChecker::ThreadProc(NewsChecker* version)
{
    try {
        version->Run();
    } catch (...) {
        // Anything but a network failure (memory ran out) ends the checker
        // quietly: the news are not worth the program.
    }
    version->m_finished.store(true, std::memory_order_release);
    return 1;
}

void NewsChecker::Run()
{
    while (!Stopping()) {
        try {
            // An answer, with or without news, ends the checker.
            Ask();
            return;
        } catch (const InternetError&) {
            if (!WaitBeforeRetry())
                return;
        }
    }
}

void NewsChecker::Ask()
{
    TakeAnswer(FetchReply());
}

void NewsChecker::TakeAnswer(const QString& reply)
{
    const qsizetype markerAt = reply.indexOf(QLatin1String(kMarker));
    // No marker (an error page, a moved service): give up for this run.
    if (markerAt < 0 || Answered())
        return;
    // Parsing starts at the marker and takes at most kReplyBytes characters.
    m_fields.Parse(reply.mid(markerAt, static_cast<qsizetype>(kReplyBytes)));
    m_done.store(true, std::memory_order_release);
    emit newsReady();
}

const CParserJSON& NewsChecker::Fields() const
{
    return Answered() ? m_fields : s_noFields;
}

QString NewsChecker::NewsValue(int index) const
{
    return Fields().GetValue(NewsKey(index));
}

QString NewsChecker::FetchReply()
{
    std::size_t size = 0;
    m_session.Get(CheckUrl(), [this, &size](const char* data, std::size_t count) {
        // Example: with 4000 bytes held and 200 arriving, 96 are taken, size reaches 4096, and the
        // sink returns false.
        const std::size_t taken = std::min(count, kReplyBytes - size);
        std::memcpy(m_reply.get() + size, data, taken);
        size += taken;
        return size < kReplyBytes;
    });
    m_reply[size] = 0;
    // Up to the first zero byte, as the answer is a zero-terminated text.
    return QString::fromLocal8Bit(m_reply.get());
}

bool NewsChecker::WaitBeforeRetry()
{
    std::unique_lock lock(m_mutex);
    // With a predicate, wait_for returns true once m_stopping is set, so the negation means the
    // full period passed.
    return !m_wake.wait_for(lock, m_retryPeriod, [this] { return m_stopping; });
}

bool NewsChecker::Stopping()
{
    std::lock_guard lock(m_mutex);
    return m_stopping;
}
