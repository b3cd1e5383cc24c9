#pragma once

#include "extractor/PageVideo.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <variant>

// What `yt-dlp -J` printed, read.
struct NoVideo {};
struct AnswerError {
    // Why the answer cannot be used, in words for the user.
    QString reason;
};
// A playlist whose entries were only listed (--flat-playlist), or that holds
// several: each entry's title and position.
struct PageList {
    QString title;
    QList<PageEntry> entries;
};
using YtDlpAnswer = std::variant<PageVideo, PageList, NoVideo, AnswerError>;

// Reads a video's chosen formats in either of yt-dlp's shapes: one format's
// fields at the top level of the video (url, protocol, ext, format_id,
// vcodec, acodec, http_headers, cookies, downloader_options.http_chunk_size,
// filesize),
// or each of "requested_formats"
// with the same fields (video-only ones first). A header whose name or value
// would break its line (CR, LF, NUL, a ":" in the name) is dropped. A format
// without "url", or anything but a JSON object, is an AnswerError. infoJson
// is the video's own JSON.
//
// A playlist gives:
// - NoVideo when it has no readable entry (yt-dlp leaves null for those), as
//   does a "null" answer;
// - its one readable entry's video, infoJson that entry's JSON, when the
//   entry holds its formats;
// - else a PageList of its readable entries (position: playlist_index, else
//   the place in "entries" from 1; title: the entry's own, else "PLAYLIST
//   TITLE (N)", else "Video N").
YtDlpAnswer ReadYtDlpAnswer(const QByteArray& json);

// The Cookie header's value for yt-dlp's "cookies" field, which lists each
// cookie as "name=value" followed by its attributes ("Domain=...; Path=/;
// Secure; Expires=..."), all separated by "; ": the name=value pairs only
// (without any holding CR, LF or NUL), joined by "; ". Empty when there are
// none.
QByteArray CookieHeaderValue(const QString& cookies);
