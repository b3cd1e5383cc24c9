#pragma once

#include <QByteArray>

// What a stream's first bytes tell of its container: whether it is a media
// file at all (a link the server does not type), and whether the converter
// can read it front to back while it still downloads.

// How the converter can read a stream.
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

struct ContainerSniff {
    // FLV, MP4/QuickTime, Matroska/WebM, AVI, MPEG transport or program
    // stream, MPEG video, Ogg, ASF. False for a head too short to show one.
    bool media = false;
    ReadOrder order = ReadOrder::Undecided;
};

// As many first bytes as always tell whether a stream is media.
inline constexpr int kMediaHeadBytes = 400;

// Past this many bytes the read order is never Undecided: an index that far
// in is no index first.
inline constexpr qsizetype kReadOrderHeadLimit = 1024 * 1024;

// head: the stream's first bytes; whole: head is the whole stream, so the
// order is never Undecided.
ContainerSniff SniffContainer(const QByteArray& head, bool whole);
