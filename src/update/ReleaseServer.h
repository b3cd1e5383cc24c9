#pragma once

#include "update/Release.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <functional>

class HttpSession;

// Whether an address may be fetched from: https, or http to a loopback host.
bool AllowedReleaseAddress(const QString& address);

// GitHub's release API (or a mirror of it) and the files it lists, over the
// caller's session. Every failure throws UpdateRefused with the reason.
class ReleaseServer {
public:
    // done and total bytes of the file being downloaded; total -1 when unknown.
    using Progress = std::function<void(qint64 done, qint64 total)>;

    ReleaseServer(HttpSession& session, QString base);

    // repository: "yt-dlp/yt-dlp".
    Release Latest(const QString& repository);
    Release Tagged(const QString& repository, const QString& tag);

    // A small file whole (sums, signatures, lock lines): at most cap bytes.
    QByteArray Small(const ReleaseAsset& asset, qint64 cap = 1024 * 1024);
    // Writes the file into out; refuses an answer shorter than the size the
    // release or the server gave.
    void Download(const ReleaseAsset& asset, QFile& out, const Progress& progress = {});

private:
    QByteArray Fetch(const QString& address, qint64 cap);

    HttpSession& m_session;
    QString m_base;
};
