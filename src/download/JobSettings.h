#pragma once

#include "convert/ConvertToAvi.h"
#include "platform/HttpSession.h"
#include "platform/RetryPolicy.h"
#include "update/UpdateSettings.h"
#include "subtitles/SubtitleSettings.h"

#include <QString>

// What a job runs with, as the front end read it from the settings file
// (or a test made it): the core never reads that file itself.
struct JobSettings {
    // [extractor] Program as stored: empty for yt-dlp from PATH, "off" for
    // none, else a program's name or path.
    QString extractorProgram;
    // The kept yt-dlp and deno: where, from where, and whether to keep them
    // current. An empty kept folder (the default here; the front ends fill
    // it in): only the yt-dlp that the setting or PATH names.
    UpdateSettings update{QString(), QString(), KeepCurrent::No, QString(), QString()};
    // [services] Web: the maker's web address, under which the search lives.
    QString makerWeb = QStringLiteral("http://www.tamble.example");
    // [extractor] CookiesFromBrowser ("firefox", "chromium:Default") and
    // CookiesFile as stored: where yt-dlp takes a signed-in browser's
    // cookies from; empty for none.
    QString cookiesFromBrowser;
    QString cookiesFile;
    // What the AVIs must suit.
    ConvertProfile profile = ConvertProfile::Player;
    // When a failed transfer is tried again, and when one has stalled.
    RetryPolicy retries;
    HttpSession::StallRule stall;
    // The .srt beside the AVI. Off unless the front end turns it on from
    // the settings file, so a job made without them writes only the AVI.
    SubtitleSettings subtitles{.enabled = false, .languages = {}, .automatic = true, .encoding = {}};
    // Where a stopped job's input is kept for a later run, which goes on
    // from it ($XDG_STATE_HOME/tamble); empty (the default here): nothing is
    // kept. fresh: what an earlier run kept is dropped, not continued.
    QString stateFolder;
    bool fresh = false;
};
