#pragma once

#include "extractor/PageVideo.h"

// Which fetcher puts a page's format on disk.
enum class Fetcher {
    // Our own transfer: one file over http or https.
    Stream,
    // yt-dlp's: pieces (HLS, DASH) and anything else it speaks.
    Pieces,
};

// Decided by the format's protocol (and its address's scheme), in this one
// place.
Fetcher FetcherFor(const PageFormat& format);
