#pragma once

#include "convert/ConvertToAvi.h"
#include "platform/HttpSession.h"
#include "platform/RetryPolicy.h"
#include "subtitles/SubtitleSettings.h"

#include <QString>

// What a job runs with, as the front end read it from the settings file
// (or a test made it): the core never reads that file itself.
struct JobSettings {
    // [extractor] Program as stored: empty for yt-dlp from PATH, "off" for
    // none, else a program's name or path.
    QString extractorProgram;
    // Where the program keeps its own yt-dlp and deno (see
    // DefaultKeptFolder); empty: only the one the setting or PATH names.
    QString keptExtractor;
    // [services] Web: the maker's web address, under which the search lives.
    QString makerWeb = QStringLiteral("http://www.tamble.example");
    // What the AVIs must suit.
    ConvertProfile profile = ConvertProfile::Player;
    // When a failed transfer is tried again, and when one has stalled.
    RetryPolicy retries;
    HttpSession::StallRule stall;
    // The .srt beside the AVI. Off unless the front end turns it on from
    // the settings file, so a job made without them writes only the AVI.
    SubtitleSettings subtitles{.enabled = false, .languages = {}, .automatic = true, .encoding = {}};
};
