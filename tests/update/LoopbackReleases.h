#pragma once

#include <httplib.h>

#include <QByteArray>
#include <QList>
#include <QString>

#include <map>
#include <mutex>
#include <string>
#include <thread>

// A server on 127.0.0.1 standing in for GitHub's release API and its
// downloads: /repos/OWNER/NAME/releases/latest answers the release last
// published for that repository, its assets under /download/.
class LoopbackReleases {
public:
    struct Asset {
        QString name;
        // What the release lists: its size and digest come from these bytes.
        QByteArray listed;
        // What a download gets; the listed bytes when null.
        QByteArray served;
        bool withDigest = true;
        // Replaces the digest the listed bytes give, when not empty.
        QByteArray digest;
    };

    LoopbackReleases();
    ~LoopbackReleases();
    LoopbackReleases(const LoopbackReleases&) = delete;
    LoopbackReleases& operator=(const LoopbackReleases&) = delete;

    QString Base() const;
    // repository: "yt-dlp/yt-dlp".
    void Publish(const QString& repository, const QString& tag, const QList<Asset>& assets);
    // How many requests reached /repos/ so far.
    int ApiRequests() const;

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::map<std::string, std::string> m_bodies;
    int m_apiRequests = 0;
};
