#pragma once

#include "extractor/ExtractorProgram.h"
#include "subtitles/SubtitleChoice.h"

#include <QByteArray>
#include <QString>

#include <atomic>

struct SubtitlesDownload {
    bool aborted = false;
    QString path;    // the file written (inside folder); empty on failure
    QString reason;  // otherwise: why, for the user (never headers/cookies)
};

// Fetches a page's chosen subtitles through yt-dlp, for those only it can
// fetch (renditions of HLS or DASH in pieces). infoJson is the video's -J
// answer (secrets: never log it). Blocking; abort ends yt-dlp's whole
// process group.
//
// Runs, in a folder of its own inside folder, `PROGRAM --ignore-config
// --no-update --no-cache-dir --quiet --no-progress --load-info-json
// video.json --skip-download --write-subs (or --write-auto-subs) --sub-langs
// LANGUAGE --sub-format EXT -o subtitles.%(ext)s`, and leaves the one
// subtitle file it wrote there (the answer removed).
SubtitlesDownload DownloadSubtitles(const ExtractorProgram& program, const QByteArray& infoJson,
                                    const SubtitleChoice& choice, const QString& folder,
                                    const std::atomic<bool>& abort);
