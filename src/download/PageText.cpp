/*
 * Reads a job's page into its fixed buffer and then into text, takes the text between a tag's
 * first opening and closing marks, and makes the AVI's file name from the allowed characters only.
 */
#include "download/DownloadJob.h"
#include "platform/RetryingGet.h"

#include <algorithm>
#include <cstring>

void DownloadJob::FetchPage()
{
    m_downloaded = 0;
    // The last byte of the buffer is kept for the terminator.
    constexpr std::size_t kRoom = kBufferSize - 1;
    std::size_t held = 0;
    std::size_t mostHeld = 0;
    char* buffer = m_buffer.get();
    // Each attempt reads the page from its start.
    const auto attempt = [&] {
        held = 0;
        // The sink copies what still fits and returns false once the buffer is full, which ends
        // the transfer; a longer page is cut to kRoom bytes.
        return Get(m_findings.pageUrl, [&](const char* data, std::size_t size) {
            const std::size_t take = std::min(size, kRoom - held);
            std::memcpy(buffer + held, data, take);
            held += take;
            m_downloaded = held;
            return held < kRoom;
        });
    };
    // Progress means this attempt held more bytes than any earlier one.
    const auto progressed = [&] {
        const bool more = held > mostHeld;
        mostHeld = std::max(mostHeld, held);
        return more;
    };
    m_findings.pageAnswer = GetWithRetries(Retries(), AbortFlag(), QStringLiteral("the page"), attempt, progressed);
    buffer[held] = '\0';
    // The text ends at the first zero byte, since its length is taken with strlen.
    m_findings.page = QString::fromLocal8Bit(buffer, static_cast<qsizetype>(std::strlen(buffer)));
}

QString ExtractTagText(const QString& text, const QString& tag)
{
    const QString open = QLatin1Char('<') + tag + QLatin1Char('>');
    const QString close = QStringLiteral("</") + tag + QLatin1Char('>');
    const qsizetype start = text.indexOf(open);
    const qsizetype end = text.indexOf(close);
    // The closing mark is searched from the text's start, so one that comes before the opening
    // mark gives empty text.
    if (start < 0 || end < start + open.size())
        return {};
    return text.mid(start + open.size(), end - start - open.size());
}

void DownloadJob::MakeFileName()
{
    QString name;
    name.reserve(m_findings.fileName.size() + 4);
    for (const QChar c : std::as_const(m_findings.fileName)) {
        if (m_allowedChars.contains(c))
            name += c;
    }
    if (name.isEmpty())
        name = QStringLiteral("downloaded");
    // The allowed characters are ASCII, one byte each: any cut is at a
    // character boundary.
    const QString extension = QStringLiteral(".avi");
    name.truncate(kMaxFileNameBytes - extension.size());
    m_findings.fileName = name + extension;
}
