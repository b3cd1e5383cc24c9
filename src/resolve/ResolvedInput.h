#pragma once

#include "extractor/ExtractorProgram.h"
#include "extractor/PageVideo.h"
#include "inputs/InputAnswer.h"

#include <QList>
#include <QString>

// What a typed text turned out to be: the one value a job fetches from.
struct ResolvedInput {
    enum class Kind {
        // A stream on the web: target.streamUrl (to be proved a video when
        // target.mustProve).
        Stream,
        // The user's own file: target.localPath, converted where it is.
        LocalFile,
        // A page's video as yt-dlp found it, with its formats.
        PageVideo,
        // A page of several videos, each for a job of its own.
        PageList,
        // Nothing to fetch: the maker's search for the text.
        Search,
    };

    Kind kind = Kind::Search;
    // Stream and LocalFile.
    FetchTarget target;
    // PageVideo: the video, and the yt-dlp that found it (which fetches
    // the formats that come in pieces).
    PageVideo video;
    ExtractorProgram extractor;
    // PageVideo: the page yt-dlp read and the video of it (0: the page as
    // typed), to ask again when an address expires.
    QString pageAddress;
    int pagePosition = 0;
    // PageList.
    QList<PageEntry> videos;
    // Search: why nothing was found, for the log (often empty), and the
    // search's address.
    QString note;
    QString searchUrl;
};
