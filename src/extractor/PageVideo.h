#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The video yt-dlp chose on a page: what our own transfer needs to fetch it.
// headers hold secrets (cookies, tokens): never log or show them.
struct PageVideo {
    QString title;
    // The chosen format's address, as yt-dlp gave it.
    QString address;
    // yt-dlp's name for how it is fetched: "http", "https", "m3u8_native",
    // "file"...
    QString protocol;
    // The file extension without a dot, e.g. "mp4".
    QString extension;
    QString formatId;
    // Every request for it sends these, each "Name: value", in name order;
    // the format's cookies, when yt-dlp gives them apart, as one last
    // "Cookie: ..." line.
    QList<QByteArray> headers;
};
