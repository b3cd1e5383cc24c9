#pragma once

#include "subtitles/SubtitleChoice.h"

#include <QByteArray>

// Reads "subtitles" and "automatic_captions" from yt-dlp's answer for one
// video (PageVideo::infoJson): each language's formats with the same rules
// as the video's own formats (a format without headers of its own gets the
// video's, and the video's cookies; headers that would break their line are
// dropped). Formats without an address, entries that are no list and an
// answer that is no JSON object are left out: the maps are then empty.
PageSubtitles ReadPageSubtitles(const QByteArray& infoJson);
