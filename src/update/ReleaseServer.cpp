/*
 * Fetches release metadata and asset files through the caller's HttpSession and refuses any
 * address that is neither https nor http to a loopback host. Latest and Tagged add an API path to
 * the base address and pass a size-capped body to ParseRelease. Small reads a capped asset into
 * memory. Download streams an asset into a file, reports progress and then checks the byte count.
 * Network errors and error answers are turned into UpdateRefused.
 */
#include "update/ReleaseServer.h"

#include "platform/Errors.h"
#include "platform/HttpSession.h"
#include "update/UpdateRefused.h"

#include <QRegularExpression>
#include <QUrl>

#include <utility>

bool AllowedReleaseAddress(const QString& address)
{
    // StrictMode rejects malformed input instead of repairing it. An address without a host, such
    // as a bare path, is refused as well.
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    if (url.scheme() != QLatin1String("http"))
        return false;
    // Loopback: localhost, ::1 or 127.0.0.0/8 (QtNetwork is not linked).
    static const QRegularExpression ipv4Loopback(QStringLiteral("^127(?:\\.(?:25[0-5]|2[0-4]\\d|1?\\d?\\d)){3}$"));
    const QString host = url.host();
    return host == QLatin1String("localhost") || host == QLatin1String("::1") ||
           ipv4Loopback.match(host).hasMatch();
}

ReleaseServer::ReleaseServer(HttpSession& session, QString base)
    : m_session(session), m_base(std::move(base))
{
}

Release ReleaseServer::Latest(const QString& repository)
{
    return ParseRelease(Fetch(m_base + QStringLiteral("/repos/%1/releases/latest").arg(repository), 4 * 1024 * 1024));
}

Release ReleaseServer::Tagged(const QString& repository, const QString& tag)
{
    // The tag is percent-encoded so that a slash in it cannot change the path. The repository is
    // inserted as given.
    const QString path = QStringLiteral("/repos/%1/releases/tags/%2")
                             .arg(repository, QString::fromLatin1(QUrl::toPercentEncoding(tag)));
    return ParseRelease(Fetch(m_base + path, 4 * 1024 * 1024));
}

QByteArray ReleaseServer::Small(const ReleaseAsset& asset, qint64 cap)
{
    return Fetch(asset.url, cap);
}

QByteArray ReleaseServer::Fetch(const QString& address, qint64 cap)
{
    if (!AllowedReleaseAddress(address))
        throw UpdateRefused(QStringLiteral("%1 is not an https address").arg(address));
    QByteArray body;
    HttpAnswer answer;
    try {
        // Each chunk is checked before it is stored, and the throw stops the transfer. Example:
        // with cap 1 MiB, 900 KiB held and a 200 KiB chunk arriving, the chunk throws.
        answer = m_session.Get(address, [&body, cap](const char* data, std::size_t size) {
            if (body.size() + static_cast<qint64>(size) > cap)
                throw UpdateRefused(QStringLiteral("the answer is larger than expected"));
            body.append(data, static_cast<qsizetype>(size));
            return true;
        });
    } catch (const InternetError& error) {
        throw UpdateRefused(QStringLiteral("cannot reach %1: %2").arg(address, QString::fromStdString(error.what())));
    }
    if (answer.IsError())
        throw UpdateRefused(QStringLiteral("%1 answered %2").arg(address, answer.Text()));
    return body;
}

void ReleaseServer::Download(const ReleaseAsset& asset, QFile& out, const Progress& progress)
{
    if (!AllowedReleaseAddress(asset.url))
        throw UpdateRefused(QStringLiteral("%1 is not an https address").arg(asset.url));
    qint64 done = 0;
    qint64 total = asset.size;
    HttpSession::Request request;
    request.url = asset.url;
    // When the release gave no size, the answer's contentLength becomes the total for progress. An
    // error answer leaves the total at -1.
    request.onAnswer = [&total](const HttpAnswer& answer) {
        if (total < 0 && !answer.IsError())
            total = answer.contentLength;
        return true;
    };
    HttpAnswer answer;
    try {
        answer = m_session.Get(request, [&](const char* data, std::size_t size) {
            if (out.write(data, static_cast<qint64>(size)) != static_cast<qint64>(size))
                throw UpdateRefused(QStringLiteral("cannot write %1: %2").arg(out.fileName(), out.errorString()));
            done += static_cast<qint64>(size);
            if (progress)
                progress(done, total);
            return true;
        });
    } catch (const InternetError& error) {
        throw UpdateRefused(QStringLiteral("the download of %1 failed: %2")
                                .arg(asset.name, QString::fromStdString(error.what())));
    }
    if (answer.IsError())
        throw UpdateRefused(QStringLiteral("%1 answered %2").arg(asset.url, answer.Text()));
    // Flushing before the count makes a write error still held in the buffer surface here.
    if (!out.flush())
        throw UpdateRefused(QStringLiteral("cannot write %1: %2").arg(out.fileName(), out.errorString()));
    // The release's size takes precedence over the server's. Example: the release says 1000; 990
    // received is cut short, 1010 is too large. When neither size is known (-1), any count passes.
    const qint64 expected = asset.size >= 0 ? asset.size : answer.contentLength;
    if (expected >= 0 && done < expected)
        throw UpdateRefused(QStringLiteral("the download of %1 was cut short: %2 of %3 bytes")
                                .arg(asset.name).arg(done).arg(expected));
    if (expected >= 0 && done > expected)
        throw UpdateRefused(QStringLiteral("%1 is larger than the release says: %2 bytes, not %3")
                                .arg(asset.name).arg(done).arg(expected));
}
