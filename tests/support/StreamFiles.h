#pragma once

#include "support/MediaFiles.h"

#include <QString>
#include <QStringList>

#include <string>

class SiteServer;

// A clip (H.264 and AAC) cut into an HLS playlist, index.m3u8, and its
// MPEG-TS segments of about a second each, in folder. Returns the files'
// names.
QStringList MakeHls(const QString& folder, const ClipParams& clip = {});

// The same clip as a DASH manifest, manifest.mpd, with the picture and the
// sound in adaptation sets of their own: what yt-dlp gives as a video-only
// and an audio-only format.
QStringList MakeDash(const QString& folder, const ClipParams& clip = {});

// Every file of folder at urlPrefix + its name, typed by its extension.
void ServeFolder(SiteServer& server, const std::string& urlPrefix, const QString& folder);
