#pragma once

#include <QByteArray>

// Whether a stream can be converted while it downloads, told from its first
// bytes: the converter then reads it front to back as it arrives, or it has
// to see the end first (an MP4 whose index follows the media data).
enum class ReadOrder {
    // FLV, MPEG-TS, Matroska/WebM, an MP4 whose index (moov) comes before
    // its media data.
    FrontToBack,
    // An MP4 with its index after the media data, and anything not known to
    // read front to back: converted once the download is whole.
    WholeFirst,
    // The bytes so far cannot tell (an MP4's boxes before its index or
    // media data run past them): ask again with more.
    Undecided,
};

// head: the stream's first bytes; whole: head is the whole stream, so
// Undecided is never the answer. Past kReadOrderHeadLimit bytes it is never
// the answer either: an index that far in is no index first.
ReadOrder ReadOrderOf(const QByteArray& head, bool whole);

inline constexpr qsizetype kReadOrderHeadLimit = 1024 * 1024;
