#pragma once

#include "convert/ConvertToAvi.h"
#include "inputs/InputAnswer.h"
#include "inputs/PageFetcher.h"
#include "resolve/ResolvedInput.h"

#include <QString>

#include <atomic>

// What resolving needs besides the text: the job's request and settings.
struct ResolveRequest {
    // The address, path or text as the user gave it.
    QString typed;
    // A video that an earlier job listed on the page at typed, from 1; 0 for
    // the typed text itself.
    int position = 0;
    ConvertProfile profile = ConvertProfile::Player;
    // [extractor] Program as stored (see FindExtractorProgram).
    QString extractorSetting;
    // Where the program keeps its own yt-dlp and deno; empty for none.
    QString keptExtractor;
    // The maker's web address, for the search.
    QString makerWeb;
    // [extractor] CookiesFromBrowser and CookiesFile as stored: given to
    // every run of yt-dlp for the page, its formats' download too.
    QString cookiesFromBrowser;
    QString cookiesFile;
};

// Where a walk of the table starts.
enum class ResolveFrom {
    Start,
    // The probe's answer was no video: the page through yt-dlp, then the
    // search.
    AfterProbe,
};

// Walks one ordered table and returns the first step's answer:
// 1. a video listed on a page before (position > 0): yt-dlp alone knows it;
// 2. the five sites, a link to a media file, a file on this computer, and any
//    other web address (the probe: a Stream that must prove a video);
// 3. a web page, through yt-dlp (its video, or its list of videos);
// 4. the search.
// An input that takes the address without finding a video ends step 2 with
// its note, unless the text is also a readable file on this computer (a
// path may name a site's address among its folders). yt-dlp is not asked
// for an address that could not be reached at all (unreachable).
//
// Throws StopRequested when stop is set before a step, PageError when
// yt-dlp fails to read the page or is stopped, and whatever an input throws
// (a page that cannot be fetched, a file that cannot be read).
ResolvedInput ResolveInput(const ResolveRequest& request, PageFetcher& pages, const std::atomic<bool>& stop,
                           ResolveFrom from = ResolveFrom::Start, const QString& note = {},
                           bool unreachable = false);

// Step 2 alone: the first input's answer that is not NotMine; NotMine when
// none takes the address.
InputAnswer RecogniseInput(const QString& typed, PageFetcher& pages, const std::atomic<bool>& stop);
