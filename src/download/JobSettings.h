#pragma once

#include "convert/ConvertToAvi.h"
#include "platform/HttpSession.h"
#include "platform/RetryPolicy.h"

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
};
