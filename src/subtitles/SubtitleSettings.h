#pragma once

#include <QByteArray>
#include <QStringList>

// What the user chose about subtitles beside the AVI ([subtitles] in the
// settings file). The front ends fill it; the core never reads the file.
struct SubtitleSettings {
    bool enabled = true;
    // Language codes in order of preference; empty: the desktop's language,
    // then English.
    QStringList languages;
    // Whether a page's automatic captions count when no written subtitles
    // match.
    bool automatic = true;
    // The file's text encoding as iconv names it; empty: UTF-8.
    QByteArray encoding;
};
