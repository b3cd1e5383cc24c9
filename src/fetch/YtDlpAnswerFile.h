#pragma once

#include <QByteArray>
#include <QString>

// A page's answer handed back to yt-dlp (--load-info-json) from a file in
// its working folder. The name is relative, so that yt-dlp never expands a
// "~", "$" or "%" of the user's path.
inline constexpr char kYtDlpAnswerName[] = "video.json";

// Writes the answer as a new file only its owner can read; false when it
// exists already or cannot be written whole.
bool WriteYtDlpAnswer(const QString& path, const QByteArray& json);
