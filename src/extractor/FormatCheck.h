#pragma once

#include "extractor/PageVideo.h"

// Whether our own transfer can fetch the format yt-dlp chose.
enum class FormatFit {
    // One http or https file.
    Fetchable,
    // Its address is not http or https (file://, ftp://, rtmp://...): a page
    // never leads to a file on this computer, nor to another scheme.
    NotWeb,
    // An http(s) address fetched some other way: a playlist of segments
    // (m3u8_native, http_dash_segments...).
    InPieces,
};

FormatFit CheckFormat(const PageVideo& video);
