#pragma once

#include "extractor/PageVideo.h"

#include <QByteArray>
#include <QString>

#include <variant>

// What `yt-dlp -J` printed, read. A playlist gives its first entry; an empty
// playlist or a "null" answer gives NoVideo.
struct NoVideo {};
struct AnswerError {
    // Why the answer cannot be used, in words for the user.
    QString reason;
};
using YtDlpAnswer = std::variant<PageVideo, NoVideo, AnswerError>;

// Reads the single format yt-dlp chose: its fields sit at the top level of
// the video (url, protocol, ext, format_id, http_headers, cookies). A header
// whose name or value would break its line (CR, LF, NUL, a ":" in the name)
// is dropped. A video
// whose picture and sound come as separate formats ("requested_formats") is
// an AnswerError, as is anything but a JSON object or a video without "url".
YtDlpAnswer ReadYtDlpAnswer(const QByteArray& json);

// The Cookie header's value for yt-dlp's "cookies" field, which lists each
// cookie as "name=value" followed by its attributes ("Domain=...; Path=/;
// Secure; Expires=..."), all separated by "; ": the name=value pairs only
// (without any holding CR, LF or NUL), joined by "; ". Empty when there are
// none.
QByteArray CookieHeaderValue(const QString& cookies);
