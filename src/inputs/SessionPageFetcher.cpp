/*
 * Fetches a page through the session's retrying GET into one buffer of kMaxPageBytes bytes kept
 * for the fetcher's life.
 */
#include "inputs/SessionPageFetcher.h"

#include "platform/RetryingGet.h"

#include <algorithm>
#include <cstring>

SessionPageFetcher::SessionPageFetcher(HttpSession& session, std::atomic<quint64>* bytesRead)
    : m_session(session), m_bytesRead(bytesRead), m_buffer(new char[kMaxPageBytes])
{
}

FetchedPage SessionPageFetcher::Fetch(const QString& url)
{
    if (m_bytesRead)
        *m_bytesRead = 0;
    // The last byte of the buffer is kept for the terminator.
    constexpr std::size_t kRoom = kMaxPageBytes - 1;
    std::size_t held = 0;
    std::size_t mostHeld = 0;
    char* buffer = m_buffer.get();
    const auto attempt = [&] {
        // Each retry refills the buffer from its start, so a failed attempt's bytes never mix with
        // the next one's.
        held = 0;
        return m_session.Get(url, [&](const char* data, std::size_t size) {
            const std::size_t take = std::min(size, kRoom - held);
            std::memcpy(buffer + held, data, take);
            held += take;
            if (m_bytesRead)
                *m_bytesRead = held;
            // Returning false once the buffer is full ends the transfer; the page is cut there.
            return held < kRoom;
        });
    };
    const auto progressed = [&] {
        // Tells the retry loop whether this attempt got further than every earlier one.
        const bool more = held > mostHeld;
        mostHeld = std::max(mostHeld, held);
        return more;
    };
    FetchedPage page;
    page.answer = GetWithRetries(m_session.Retries(), m_session.AbortFlag(), QStringLiteral("the page"), attempt,
                                 progressed);
    buffer[held] = '\0';
    page.text = QString::fromLocal8Bit(buffer, static_cast<qsizetype>(std::strlen(buffer)));
    return page;
}
