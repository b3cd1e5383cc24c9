#include "fetch/StreamTransfer.h"

#include "fetch/AddressExpiry.h"
#include "platform/Errors.h"
#include "platform/RetryingGet.h"

#include <QDateTime>

#include <algorithm>
#include <optional>
#include <utility>

namespace {

// What names the file in If-Range: a weak ETag may not.
QByteArray ValidatorOf(const HttpAnswer& answer)
{
    return !answer.etag.isEmpty() && !answer.etag.startsWith("W/") ? answer.etag : answer.lastModified;
}

}  // namespace

StreamTransfer::StreamTransfer(HttpSession& session, std::size_t chunkBytes, OnDisk onDisk)
    : m_session(session), m_chunk(std::max<std::size_t>(chunkBytes, 1)), m_onDiskChanged(std::move(onDisk))
{
}

void StreamTransfer::ResumeFrom(const ResumePoint& point)
{
    m_onDisk = m_mostOnDisk = point.bytes;
    m_validator = point.validator;
    m_etag = point.etag;
    m_total = point.total;
}

HttpAnswer StreamTransfer::Run(TempFile& file, const QString& url, const QString& subject,
                               const QList<QByteArray>& headers)
{
    m_file = &file;
    if (m_onDisk > 0 && m_total > 0 && m_onDisk >= static_cast<quint64>(m_total)) {
        // Whole already: asking for the rest would only be refused.
        HttpAnswer whole;
        whole.status = 200;
        whole.contentLength = m_total;
        return whole;
    }
    return Retried(url, subject, headers, {});
}

StreamTransfer::Judged StreamTransfer::RunJudged(const QString& url, const QString& subject,
                                                 const QList<QByteArray>& headers, const OnVideo& onVideo)
{
    HttpAnswer first;
    std::optional<InternetError> fault;
    try {
        first = JudgedAttempt(url, headers, onVideo);
    } catch (const InternetError& e) {
        // Nothing is tried again before the verdict: an address that
        // cannot be reached goes to the search at once.
        if (!m_verdict.IsVideo()) {
            if (m_session.Aborted())
                throw;
            return {UnreachableVerdict(QString::fromStdString(e.what())), {}};
        }
        fault = e;
    }
    if (!m_verdict.IsVideo())
        return {m_verdict, first};
    // A video from here on, tried again and resumed as any stream; the
    // judged request was the first attempt.
    const HttpAnswer answer = Retried(url, subject, headers, [&]() -> HttpAnswer {
        if (fault)
            throw *fault;
        return first;
    });
    return {m_verdict, answer};
}

HttpAnswer StreamTransfer::Retried(const QString& url, const QString& subject, const QList<QByteArray>& headers,
                                   std::function<HttpAnswer()> made)
{
    // A fresh address stands for these from then on.
    QString address = url;
    QList<QByteArray> sent = headers;
    return GetWithRetries(
        m_session.Retries(), m_session.AbortFlag(), subject,
        [&] {
            // The attempt made already stands for the first one, once.
            HttpAnswer answer = made ? std::exchange(made, nullptr)() : Attempt(address, sent);
            for (;;) {
                if (Renew(answer, address, sent, subject)) {
                    answer = Attempt(address, sent);
                } else if (m_misfit && !m_startedAgain) {
                    // Once: from nothing, without Range.
                    m_startedAgain = true;
                    StartAgain();
                    answer = Attempt(address, sent);
                } else {
                    break;
                }
            }
            if (m_misfit) {
                throw InternetError(
                    QStringLiteral("the server's answers for %1 do not fit together (%2 to a request "
                                   "for the rest)")
                        .arg(subject, answer.Text())
                        .toStdString());
            }
            return answer;
        },
        [this] { return Progressed(); });
}

HttpAnswer StreamTransfer::Attempt(const QString& url, const QList<QByteArray>& headers)
{
    if (m_pieceBytes > 0)
        return PiecesAttempt(url, headers);
    if (Expiring(url)) {
        m_expired = true;
        m_misfit = false;
        return {};
    }
    HttpSession::Request request{url, headers, [this](const HttpAnswer& answer) { return Accept(answer); }};
    m_asked = m_onDisk > 0 && (!m_validator.isEmpty() || m_renamed) ? m_onDisk : 0;
    if (m_asked > 0) {
        request.headers << "Range: bytes=" + QByteArray::number(m_asked) + '-';
        if (!m_validator.isEmpty())
            request.headers << "If-Range: " + m_validator;
    }
    m_answered = false;
    m_misfit = false;
    const HttpAnswer answer = m_session.Get(request, [this](const char* data, std::size_t size) {
        Write(data, size);
        return true;
    });
    // An answer without a body was not shown to Accept.
    if (!m_answered)
        Accept(answer);
    return answer;
}

HttpAnswer StreamTransfer::PiecesAttempt(const QString& url, const QList<QByteArray>& headers)
{
    for (;;) {
        if (Expiring(url)) {
            m_expired = true;
            m_misfit = false;
            return {};
        }
        const HttpAnswer answer = PieceRequest(url, headers);
        // Anything but a fitting piece (a whole file, an error page, a
        // misfit) ends the attempt as a single request's answer would.
        if (m_misfit || answer.status != 206 || LastPiece(answer))
            return answer;
    }
}

HttpAnswer StreamTransfer::PieceRequest(const QString& url, const QList<QByteArray>& headers)
{
    m_asked = m_onDisk;
    m_askedLast = m_asked + static_cast<quint64>(m_pieceBytes) - 1;
    if (m_total > 0)
        m_askedLast = std::min(m_askedLast, static_cast<quint64>(m_total) - 1);
    HttpSession::Request request{url, headers, [this](const HttpAnswer& answer) { return Accept(answer); }};
    request.headers << "Range: bytes=" + QByteArray::number(m_asked) + '-' + QByteArray::number(m_askedLast);
    if (m_asked > 0 && !m_validator.isEmpty())
        request.headers << "If-Range: " + m_validator;
    m_answered = false;
    m_misfit = false;
    m_skip = 0;
    const HttpAnswer answer = m_session.Get(request, [this](const char* data, std::size_t size) {
        // A whole file's bytes that are on disk already.
        const std::size_t passed = static_cast<std::size_t>(std::min<quint64>(m_skip, size));
        m_skip -= passed;
        Write(data + passed, size - passed);
        return true;
    });
    if (!m_answered)
        Accept(answer);
    return answer;
}

bool StreamTransfer::PieceFits(const HttpAnswer& answer) const
{
    // More than asked is read as well: the bytes are still the file's.
    if (!answer.range || answer.range->first != static_cast<qint64>(m_asked))
        return false;
    if (m_asked == 0)
        return true;
    if (m_total >= 0 && answer.range->total != m_total)
        return false;
    return m_etag.isEmpty() || answer.etag.isEmpty() || answer.etag == m_etag;
}

bool StreamTransfer::LastPiece(const HttpAnswer& answer) const
{
    // A length the server does not tell ends with a piece shorter than asked.
    if (m_total < 0)
        return answer.range->last < static_cast<qint64>(m_askedLast);
    return m_onDisk >= static_cast<quint64>(m_total);
}

bool StreamTransfer::SameFileWhole(const HttpAnswer& answer) const
{
    if (m_onDisk == 0 || m_total < 0 || answer.contentLength != m_total || m_validator.isEmpty())
        return false;
    return m_etag.isEmpty() ? answer.lastModified == m_validator : answer.etag == m_etag;
}

HttpAnswer StreamTransfer::JudgedAttempt(const QString& url, const QList<QByteArray>& headers,
                                         const OnVideo& onVideo)
{
    m_verdict = {};
    m_held.clear();
    m_asked = 0;
    m_answered = false;
    m_misfit = false;
    const HttpSession::Request request{url, headers, [&](const HttpAnswer& head) {
                                           m_head = head;
                                           return Judge(false, onVideo);
                                       }};
    const HttpAnswer answer = m_session.Get(request, [&](const char* data, std::size_t size) {
        if (m_verdict.IsVideo()) {
            Write(data, size);
            return true;
        }
        m_held.append(data, static_cast<qsizetype>(size));
        return Judge(false, onVideo);
    });
    // A body shorter than the bytes the verdict waits for, or none at all
    // (its head was not shown).
    if (m_verdict.kind == ProbeVerdict::Kind::Undecided) {
        m_head = answer;
        Judge(true, onVideo);
    }
    return answer;
}

bool StreamTransfer::Judge(bool whole, const OnVideo& onVideo)
{
    m_verdict = JudgeAnswer(m_head, m_held, whole);
    if (m_verdict.kind == ProbeVerdict::Kind::Undecided)
        return true;
    if (!m_verdict.IsVideo())
        return false;
    // The verdict first, then the file, then the bytes that waited for it.
    m_file = &onVideo(m_head);
    if (!Accept(m_head))
        return false;
    const QByteArray held = std::exchange(m_held, {});
    Write(held.constData(), static_cast<std::size_t>(held.size()));
    return true;
}

bool StreamTransfer::Accept(const HttpAnswer& answer)
{
    m_answered = true;
    if (m_pieceBytes > 0)
        return AcceptPiece(answer);
    if (answer.status == 416 || (answer.status == 206 && !FitsTheFileOnDisk(answer))) {
        m_misfit = true;
        return false;
    }
    // Error pages and redirects that were not followed never reach the file.
    if (answer.status < 200 || answer.status >= 300)
        return false;
    if (answer.status == 206) {
        if (m_total < 0)
            m_total = answer.range->total;
        if (std::exchange(m_renamed, false)) {
            m_etag = answer.etag;
            m_validator = ValidatorOf(answer);
        }
        return true;
    }
    return AcceptWhole(answer);
}

bool StreamTransfer::AcceptWhole(const HttpAnswer& answer)
{
    // The whole file, from its first byte: a server without ranges, or a
    // file that changed since the first answer (If-Range did not match).
    if (m_onDisk > 0)
        StartAgain();
    m_etag = answer.etag;
    m_validator = ValidatorOf(answer);
    m_total = answer.contentLength;
    m_renamed = false;
    return true;
}

bool StreamTransfer::AcceptPiece(const HttpAnswer& answer)
{
    if (answer.status == 416 || (answer.status == 206 && !PieceFits(answer))) {
        m_misfit = true;
        return false;
    }
    if (answer.status < 200 || answer.status >= 300)
        return false;
    if (answer.status == 206) {
        // The first piece names the file that the others must belong to,
        // and so does the first at a fresh address.
        if (m_asked == 0 || std::exchange(m_renamed, false)) {
            m_etag = answer.etag;
            m_validator = ValidatorOf(answer);
            m_total = answer.range->total;
        }
        return true;
    }
    // The server ignored the range: read on from where the file ends when
    // it is the same file, else from nothing.
    if (SameFileWhole(answer)) {
        m_skip = m_onDisk;
        return true;
    }
    return AcceptWhole(answer);
}

bool StreamTransfer::FitsTheFileOnDisk(const HttpAnswer& answer) const
{
    if (m_asked == 0 || !answer.range || answer.range->first != static_cast<qint64>(m_asked))
        return false;
    if (m_total >= 0 && answer.range->total >= 0 && answer.range->total != m_total)
        return false;
    return m_etag.isEmpty() || answer.etag.isEmpty() || answer.etag == m_etag;
}

void StreamTransfer::Write(const char* data, std::size_t size)
{
    // A piece at a time, so the figure moves as the file grows.
    while (size > 0) {
        const std::size_t piece = std::min(size, m_chunk);
        m_file->Write(data, piece);
        m_onDisk += piece;
        m_gotBytes = true;
        if (m_onDiskChanged)
            m_onDiskChanged(m_onDisk);
        data += piece;
        size -= piece;
    }
}

void StreamTransfer::StartAgain()
{
    // Told first, so whoever reads the file as it grows drops what it read
    // before any byte of it changes.
    m_onDisk = 0;
    if (m_onDiskChanged)
        m_onDiskChanged(0);
    m_file->Truncate();
    m_validator.clear();
    m_etag.clear();
    m_total = -1;
    m_renamed = false;
}

bool StreamTransfer::Progressed()
{
    const bool progressed = m_onDisk > m_mostOnDisk;
    m_mostOnDisk = std::max(m_mostOnDisk, m_onDisk);
    return progressed;
}

bool StreamTransfer::Expiring(const QString& url) const
{
    return m_renewal && m_renewals < kMostRenewals && AddressExpired(url, QDateTime::currentSecsSinceEpoch());
}

bool StreamTransfer::Renew(const HttpAnswer& answer, QString& url, QList<QByteArray>& headers, const QString& subject)
{
    const bool expired = std::exchange(m_expired, false);
    // A refusal before any byte is the address's own answer, as without
    // renewal: only an address that served the file has expired.
    const bool refused = (answer.status == 403 || answer.status == 410) && m_gotBytes;
    if (!m_renewal || (!expired && !refused))
        return false;
    if (m_renewals >= kMostRenewals) {
        throw InternetError(QStringLiteral("the server answered %1 for %2, after %3 fresh addresses")
                                .arg(answer.Text(), subject)
                                .arg(m_renewals)
                                .toStdString());
    }
    ++m_renewals;
    const std::optional<Renewed> fresh = m_renewal();
    if (!fresh) {
        // Nothing better, now or later: an expired address is asked as it
        // is, and a refusal stands.
        m_renewal = nullptr;
        return expired;
    }
    url = fresh->url;
    headers = fresh->headers;
    if (fresh->size >= 0 && m_total >= 0 && fresh->size != m_total) {
        StartAgain();
    } else {
        // The same file, as far as its size tells; the fresh address's
        // first answer names it from then on.
        m_etag.clear();
        m_validator.clear();
        m_renamed = m_onDisk > 0;
    }
    // The fresh address's answers may fit where the old one's did not.
    m_startedAgain = false;
    return true;
}
