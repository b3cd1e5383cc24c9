#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// One format yt-dlp chose: a file with picture, sound or both.
struct PageFormat {
    QString address;    // as yt-dlp gave it
    QString protocol;   // "http", "https", "m3u8_native", "http_dash_segments"...
    QString extension;  // without the dot
    QString formatId;
    // Every request for it sends these, each "Name: value", in name order;
    // the format's cookies, when yt-dlp gives them apart, as one last
    // "Cookie: ..." line.
    QList<QByteArray> headers;  // secrets: never log or show
    bool hasVideo = true;
    bool hasAudio = true;
    // downloader_options.http_chunk_size: the most bytes one request should
    // ask for (the site serves bounded ranges fast, anything else slowly);
    // 0 when the format does not say.
    qint64 chunkSize = 0;
    // filesize: the file's exact size in bytes; 0 when not given.
    qint64 fileSize = 0;
};

// The video yt-dlp chose on a page: what the job needs to fetch it.
struct PageVideo {
    QString title;
    // One format with picture and sound, or the picture then the sound.
    QList<PageFormat> formats;
    // yt-dlp's answer for this one video (for --load-info-json when a
    // format comes in pieces). Holds secrets: never log or show it.
    QByteArray infoJson;
};

// One video of a page that holds several, as yt-dlp listed it.
struct PageEntry {
    QString title;
    int position = 0;  // 1-based, for --playlist-items
};
