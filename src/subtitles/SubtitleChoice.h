#pragma once

#include "convert/WriteSubtitles.h"
#include "extractor/PageVideo.h"
#include "subtitles/SubtitleSettings.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// A page's subtitles as yt-dlp lists them: language -> its formats, in
// yt-dlp's order.
struct PageSubtitles {
    QMap<QString, QList<PageFormat>> written;    // "subtitles"
    QMap<QString, QList<PageFormat>> automatic;  // "automatic_captions"
};

// The subtitles to fetch for a page.
struct SubtitleChoice {
    // The key of yt-dlp's map ("en", "pt-BR"): what --sub-langs takes.
    QString language;
    PageFormat format;
    // From the automatic captions (--write-auto-subs) rather than the
    // written subtitles (--write-subs).
    bool automatic = false;
};

// The desktop's language from the locale ("de" for de_DE.UTF-8); English
// for the C locale.
QString DesktopLanguage();

// The languages to look for, in order: the settings' list, or when it is
// empty the desktop's language and then English (once if they are one).
QStringList PreferredLanguages(const SubtitleSettings& settings, const QString& desktopLanguage);

// What the converter needs for these settings: the languages to look for,
// untagged streams as the desktop's language, the encoding.
SubtitleOptions SubtitleOptionsFor(const SubtitleSettings& settings, const QString& desktopLanguage);

// The converter's options for the file fetched for a page's choice: its one
// language, which the file itself does not name.
SubtitleOptions PageSubtitleOptions(const SubtitleChoice& choice, const SubtitleSettings& settings);

// The first of languages that the page has written subtitles in; when it has
// none of them and automatic is set, the first it has automatic captions in.
// Within a language a key that is the code itself comes before one that
// only shares its language ("en" before "en-GB" for "en"). Of a language's
// formats the best one FFmpeg reads is taken (WebVTT, SubRip, ASS, SSA, in
// that order; TTML and YouTube's own formats are not read), plain HTTP before
// one in pieces. Nothing when no language has a readable format.
std::optional<SubtitleChoice> ChooseSubtitles(const PageSubtitles& subtitles,
                                              const QStringList& languages, bool automatic);
