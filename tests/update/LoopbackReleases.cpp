#include "update/LoopbackReleases.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

LoopbackReleases::LoopbackReleases()
{
    m_server.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
        const std::lock_guard lock(m_mutex);
        // rfind with position 0 is a prefix test: only release API paths are counted, not
        // downloads.
        if (request.path.rfind("/repos/", 0) == 0)
            ++m_apiRequests;
        const auto found = m_bodies.find(request.path);
        if (found == m_bodies.end()) {
            response.status = 404;
            response.set_content("{\"message\": \"Not Found\"}", "application/json");
            return;
        }
        response.set_content(found->second, "application/octet-stream");
    });
    // Binds to a free port chosen at run time, so several servers (as in the server-down test)
    // never collide.
    m_port = m_server.bind_to_any_port("127.0.0.1");
    m_thread = std::thread([this] { m_server.listen_after_bind(); });
    // A stop that comes before the loop runs is lost, and join would wait
    // for ever.
    while (!m_server.is_running())
        std::this_thread::yield();
}

LoopbackReleases::~LoopbackReleases()
{
    // The constructor waited until the loop was running, so this stop is seen and join returns.
    m_server.stop();
    m_thread.join();
}

QString LoopbackReleases::Base() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

void LoopbackReleases::Publish(const QString& repository, const QString& tag, const QList<Asset>& assets)
{
    QJsonArray list;
    const std::lock_guard lock(m_mutex);
    for (const Asset& asset : assets) {
        const QString path = QStringLiteral("/download/%1/%2/%3").arg(repository, tag, asset.name);
        QJsonObject entry{{QStringLiteral("name"), asset.name},
                          {QStringLiteral("browser_download_url"), Base() + path},
                          {QStringLiteral("size"), asset.listed.size()}};
        // Size and digest describe the listed bytes even when a different body is served; that is
        // how a cut or tampered download is set up.
        if (asset.withDigest) {
            const QByteArray digest = asset.digest.isEmpty()
                                          ? QCryptographicHash::hash(asset.listed, QCryptographicHash::Sha256).toHex()
                                          : asset.digest;
            entry.insert(QStringLiteral("digest"), QStringLiteral("sha256:") + QString::fromLatin1(digest));
        }
        list.append(entry);
        const QByteArray& body = asset.served.isNull() ? asset.listed : asset.served;
        m_bodies[path.toStdString()] = body.toStdString();
    }
    const QJsonObject release{{QStringLiteral("tag_name"), tag}, {QStringLiteral("assets"), list}};
    // A later Publish for the same repository replaces this entry; asset paths of older tags stay
    // answerable.
    m_bodies[QStringLiteral("/repos/%1/releases/latest").arg(repository).toStdString()] =
        QJsonDocument(release).toJson().toStdString();
}

int LoopbackReleases::ApiRequests() const
{
    const std::lock_guard lock(m_mutex);
    return m_apiRequests;
}
