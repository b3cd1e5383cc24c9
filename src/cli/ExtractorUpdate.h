#pragma once

#include "update/UpdateSettings.h"

#include <QStringList>

// The updater's settings as the settings file holds them.
UpdateSettings StoredUpdateSettings();

// --update-extractor: checks and updates the kept yt-dlp and deno now,
// printing "Updating yt-dlp A -> B... Done" or why not. 0 when both are
// current or updated, 1 otherwise.
int UpdateExtractorNow();

// For --version: which yt-dlp pages would run, and with which JavaScript
// runtime, with their versions.
QStringList ExtractorVersionLines();
