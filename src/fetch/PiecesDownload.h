#pragma once

#include "extractor/ExtractorProgram.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>

// How far yt-dlp has come with a video in pieces.
struct PiecesProgress {
    quint64 bytes = 0;      // downloaded so far, as yt-dlp reports, else 0
    quint64 estimate = 0;   // yt-dlp's estimate of the total, else 0
    int fragment = 0;       // fragments done / count, else 0
    int fragments = 0;
};

struct PiecesLimits {
    // No progress line for this long: stalled, ended like our own transfers.
    std::chrono::milliseconds stall{60'000};
};

struct PiecesDownload {
    enum class Kind { Done, Failed, Stalled, Aborted };
    Kind kind = Kind::Failed;
    QString path;    // Done: the one file written (inside folder)
    QString reason;  // otherwise: why, for the user (never headers/cookies)
};

// Downloads format formatId of the video whose yt-dlp answer (one video's
// -J JSON, which holds secrets: never log it) is infoJson, into folder,
// blocking; onProgress is called from the calling thread for each progress
// line. On failure, stall or abort, yt-dlp's whole process group is ended
// and everything it wrote in folder is removed.
//
// Runs, in a folder of its own inside folder (so that nothing it leaves can
// be missed), `PROGRAM --ignore-config --no-update --no-cache-dir --quiet
// --progress --newline --progress-template TEMPLATE --load-info-json
// video.json -f FORMAT_ID -o piece.%(format_id)s.%(ext)s --fixup never
// --downloader native --abort-on-unavailable-fragments --ffmpeg-location
// no-ffmpeg --no-mtime`, where video.json (mode 0600) holds the answer with
// only that format left in it: yt-dlp never picks another format, never
// merges and never finds the ffmpeg program. The file it writes is moved to
// folder as piece.FORMAT_ID.EXT, replacing one of that name. At the edges:
// - an answer that is not one video's JSON, a live stream, or no format of
//   that id in it: Failed at once, nothing run;
// - yt-dlp failing: Failed, "yt-dlp: " and its last error, or "yt-dlp VERSION
//   is too old (it does not know OPTION)";
// - no progress line for limits.stall: Stalled, "the transfer stalled:
//   yt-dlp reported no progress for N s";
// - abort set: Aborted within about 100 ms, "transfer aborted".
//
// With continueIn, yt-dlp runs in that folder instead (made when missing)
// and what it wrote there stays whatever the end, but for the answer: a
// later call with the same folder continues yt-dlp's part files, or finds
// the finished file there. Pass the same folder as folder to leave the
// file where it is.
PiecesDownload DownloadPieces(const ExtractorProgram& program, const QByteArray& infoJson,
                              const QString& formatId, const QString& folder,
                              const std::atomic<bool>& abort,
                              const std::function<void(const PiecesProgress&)>& onProgress,
                              const PiecesLimits& limits = {}, const QString& continueIn = {});

// One line of yt-dlp's output read as the progress the template above
// prints: "[pieces] BYTES TOTAL ESTIMATE FRAGMENT FRAGMENTS", each a number
// (whole or not) or "NA". A figure that is NA, negative or no number gives
// 0; the estimate is TOTAL when known, else ESTIMATE. nullopt when the line
// is no progress line.
std::optional<PiecesProgress> ReadPiecesProgress(const QByteArray& line);
