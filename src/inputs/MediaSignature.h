#pragma once

#include <QByteArray>

// Telling a media file from anything else by what a server says it is and by
// its first bytes.

// As many first bytes as HasMediaSignature looks at.
inline constexpr int kSignatureBytes = 400;

// Content-Type video/..., parameters and case aside.
bool IsVideoType(const QByteArray& contentType);

// Content-Type application/octet-stream: the server does not say.
bool IsUntypedData(const QByteArray& contentType);

// Whether the first bytes of a file are those of a media container: FLV,
// MP4/QuickTime, Matroska/WebM, AVI, MPEG transport or program stream, Ogg,
// ASF. head may be shorter than kSignatureBytes when the file is.
bool HasMediaSignature(const QByteArray& head);
