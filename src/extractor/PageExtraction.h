#pragma once

#include "convert/ConvertToAvi.h"
#include "extractor/ExtractorProgram.h"
#include "extractor/PageVideo.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>

// What asking yt-dlp about a page gave.
struct PageExtraction {
    enum class Kind {
        // video holds the format or formats to fetch.
        Found,
        // The page holds several videos, listed in entries; ask again with
        // one's position to get it.
        Several,
        // yt-dlp has nothing for this page ("Unsupported URL", or no video
        // on it): the search, as for any unknown address; no note.
        Unsupported,
        // No yt-dlp to run; note says how to get one.
        NotInstalled,
        // The setting says never to run one.
        Off,
        // A chosen format's address is on this computer or names no host;
        // reason says so. Nothing to fetch.
        Refused,
        // reason says why, for the user; note may add the version's age.
        Failed,
        // The abort flag stopped it; yt-dlp has been ended.
        Aborted,
    };
    Kind kind = Kind::Failed;
    PageVideo video;
    QList<PageEntry> entries;
    QString reason;
    QString note;
};

// Limits of one extraction; tests make them short.
struct ExtractionLimits {
    // yt-dlp's own limit on each connection (--socket-timeout).
    std::chrono::seconds socketTimeout{20};
    // Ours on the whole run, after which yt-dlp's process group is killed.
    // A failure adds one `yt-dlp --version` of at most 10 s.
    std::chrono::milliseconds overall{120'000};
};

// Asks yt-dlp (program) for the video on the page at address, its formats
// chosen for profile (see FormatSelection). Runs
// `PROGRAM --ignore-config --no-update --socket-timeout S --no-playlist -J
// -f SELECTION` and the profile's FormatSorting, followed by `--flat-playlist` for the page as typed
// (playlistItem 0), or by `--playlist-items N` for its Nth video, then
// `-- ADDRESS`, as a separate process group, on the calling thread, blocking;
// nothing of it outlives the call. yt-dlp only answers: it never downloads
// or merges anything. --no-playlist makes a watch page that names a list
// give its one video; the flat listing makes a long list answer fast.
// For the page as typed:
// - a video: Found;
// - a list of two or more: Several, each entry's title as yt-dlp gives it
//   ("PAGE TITLE (N)" when it gives none) and its position;
// - a list of one: that video, asked for again by position when the listing
//   holds only its page.
// For playlistItem N > 0 that one video, Found or an error, never Several
// ("yt-dlp found no video N on this page" when there is none).
// At the edges:
// - program Off or NotInstalled: that kind at once, nothing run
//   (NotInstalled with the note "yt-dlp is not installed; with it this page
//   could be read (tamble-get --update-extractor, or [extractor] Program in the
//   settings)");
// - "Unsupported URL", a "null" answer or an empty playlist: Unsupported,
//   no reason, no note;
// - exit 2 with "no such option: OPT": Failed, "yt-dlp VERSION is too old
//   (it does not know OPT)" ("this yt-dlp" when --version says nothing);
// - any other failure: Failed, "yt-dlp: " and its last ERROR line without
//   the bug-report tail, or our own words when there is none (time-out,
//   crash, exit status, an answer over 8 MiB or not JSON); note "yt-dlp
//   VERSION is N days old; sites change often, and a newer one may read this
//   page" when its version is over 90 days old;
// - a format on this computer or without a host: Refused, "a page never
//   leads to a file on this computer" (a file:// address or a bare path) or
//   "this page's video is not an http or https address (SCHEME)";
// - abort set: Aborted within about 50 ms, no note.
// Headers, cookies and infoJson are never put into a reason or a note.
PageExtraction ExtractPageVideo(const ExtractorProgram& program, const QString& address,
                                ConvertProfile profile, const std::atomic<bool>& abort,
                                const ExtractionLimits& limits = {}, int playlistItem = 0);

// The one format formatId of the video at address, asked for afresh (its
// address expires): as ExtractPageVideo, with `-f FORMATID` for the
// profile's selection and sorting. Found holds that format alone.
PageExtraction ExtractPageFormat(const ExtractorProgram& program, const QString& address, const QString& formatId,
                                 const std::atomic<bool>& abort, const ExtractionLimits& limits = {},
                                 int playlistItem = 0);

// yt-dlp's format selection for a profile: for Player the best picture at
// most 576 lines high (or of unknown height), with the best sound when they
// come apart, else the best file with both as high at most, else the best;
// for Original the best picture with the best sound, else the best file.
QString FormatSelection(ConvertProfile profile);

// yt-dlp's sorting (-S) that ranks the formats FormatSelection picks from:
// for Player the largest picture up to 576 lines, then H.264 and AAC among
// equals; nothing for Original (yt-dlp's own order).
QStringList FormatSorting(ConvertProfile profile);
