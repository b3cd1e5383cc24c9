#pragma once

#include "extractor/PageVideo.h"

// Who can fetch a format yt-dlp chose.
enum class FormatFit {
    // One http or https file: our own transfer.
    Fetchable,
    // Its address is on this computer or names no host (file://, a bare path,
    // data:...): a page never leads there, so nothing fetches it.
    NotWeb,
    // Any other protocol (m3u8_native, http_dash_segments, rtmp...): yt-dlp
    // downloads it, often in pieces.
    InPieces,
};

FormatFit CheckFormat(const PageFormat& format);
