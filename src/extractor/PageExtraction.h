#pragma once

#include "convert/ConvertToAvi.h"
#include "extractor/ExtractorProgram.h"
#include "extractor/PageVideo.h"

#include <QString>

#include <atomic>
#include <chrono>

// What asking yt-dlp about a page gave.
struct PageExtraction {
    enum class Kind {
        // video holds one http(s) file to fetch.
        Found,
        // yt-dlp has nothing for this page ("Unsupported URL", or no video
        // on it): the search, as for any unknown address; no note.
        Unsupported,
        // No yt-dlp to run; note says how to get one.
        NotInstalled,
        // The setting says never to run one.
        Off,
        // The chosen format's address is not http or https (a file on this
        // computer, another scheme); reason says so. Nothing to fetch.
        Refused,
        // reason says why, for the user; note may add the version's age.
        Failed,
        // The abort flag stopped it; yt-dlp has been ended.
        Aborted,
    };
    Kind kind = Kind::Failed;
    PageVideo video;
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

// Asks yt-dlp (program) for the video on the page at address, one file
// chosen for profile: for Player the best with picture and sound at most 576
// lines high (or of unknown height), else the best; for Original the best.
// Runs `PROGRAM --ignore-config --no-update --socket-timeout S --no-playlist
// -J -f SELECTION -- ADDRESS` as a separate process group, on the calling
// thread, blocking; nothing of it outlives the call. A playlist gives its
// first video. At the edges:
// - program Off or NotInstalled: that kind at once, nothing run
//   (NotInstalled with the note "yt-dlp is not installed; with it this page
//   could be read (apt install yt-dlp, or [extractor] Program in the
//   settings)");
// - "Unsupported URL", a "null" answer or an empty playlist: Unsupported,
//   no reason, no note;
// - exit 2 with "no such option: OPT": Failed, "yt-dlp VERSION is too old
//   (it does not know OPT)" ("this yt-dlp" when --version says nothing);
// - any other failure: Failed, "yt-dlp: " and its last ERROR line without
//   the bug-report tail, or our own words when there is none (time-out,
//   crash, exit status, an answer over 8 MiB or not JSON, picture and sound
//   apart); note "yt-dlp VERSION is N days old; sites change often, and a
//   newer one may read this page" when its version is over 90 days old;
// - a format whose address is not http(s): Refused, "a page never leads to
//   a file on this computer" (a file:// address or a bare path) or "this
//   page's video is not an http or https address (SCHEME)";
// - an http(s) format fetched in pieces: Failed, "this page's video comes in
//   pieces (PROTOCOL), which is not supported yet";
// - abort set: Aborted within about 50 ms, no note.
// Headers and cookies are never put into a reason or a note.
PageExtraction ExtractPageVideo(const ExtractorProgram& program, const QString& address,
                                ConvertProfile profile, const std::atomic<bool>& abort,
                                const ExtractionLimits& limits = {});

// yt-dlp's format selection for a profile.
QString FormatSelection(ConvertProfile profile);
