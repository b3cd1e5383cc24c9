#pragma once

#include "inputs/InputAnswer.h"
#include "inputs/PageFetcher.h"

#include <QByteArray>
#include <QString>

// Web addresses that point at a media file rather than at a site's page.

// Whether text is an http or https address (scheme in any case).
bool IsWebAddress(const QString& text);

// Whether the address's path ends in a video file's extension (.mp4, .webm,
// .avi, ... in any case); a query string or fragment after it is fine.
bool HasVideoExtension(const QString& url);

// The address's last path segment, percent-decoded (UTF-8), without its
// extension: "http://h/v/Holiday%20clip.mp4?token=abc" gives "Holiday clip";
// "http://h/stream?id=5" gives "stream". Empty when the path is.
QString LinkName(const QString& url);

// The file name a Content-Disposition value gives (filename*=UTF-8''... before
// filename=...), without any folder part or extension; empty when it gives
// none.
QString DispositionName(const QByteArray& contentDisposition);

// A web address whose path ends in a video file's extension: its stream,
// named after its last path segment.
InputAnswer RecogniseDirectLink(const QString& typed, PageFetcher& pages);

// Any other web address: asked for once, and taken as the stream only when
// the answer proves to be a video.
InputAnswer RecogniseOtherLink(const QString& typed, PageFetcher& pages);
