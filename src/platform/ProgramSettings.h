#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// What both programs keep in the per-user settings file
// (~/.config/tamble/tamble.conf), under one organisation and application
// name whatever the executable is called.
namespace ProgramSettings {

inline constexpr char kOrganisation[] = "tamble";
inline constexpr char kApplication[] = "tamble";
inline constexpr char kDefaultMakerWeb[] = "http://www.tamble.example";

// [settings] Path: the output folder, unchecked (a folder deleted since is
// returned as it is); the documents folder when nothing is stored.
QString OutputFolder();
// Writes it at once; a failure to write is not reported.
void SetOutputFolder(const QString& folder);

// [services] Web: the maker's web address, under which the search, the
// version service and the web site live, without a trailing "/". A value
// that is not an http or https address with a host is ignored: the default
// stands.
QString MakerWeb();

// [extractor] Program: which page extractor (yt-dlp) to run, trimmed, as
// stored: empty for the one on PATH, "off" for none, else a program's path.
QString ExtractorProgram();

// [extractor] CookiesFromBrowser: the browser yt-dlp takes a signed-in
// session's cookies from ("firefox", "chromium:Default"), trimmed; empty
// (the default) for none.
QString ExtractorCookiesFromBrowser();
// [extractor] CookiesFile: a Netscape cookies file for yt-dlp, trimmed; empty
// (the default) for none.
QString ExtractorCookiesFile();

// [extractor] Releases: the release API's base address for the kept yt-dlp
// and deno, trimmed; empty when not set (the updater's default stands).
QString ExtractorReleases();
// [extractor] ReleaseKey: the key file that must sign yt-dlp's sums, trimmed;
// empty for the shipped key.
QString ExtractorReleaseKey();
// [extractor] KeepCurrent: "ask", "yes" or "no" as stored, trimmed; empty
// when not set.
QString ExtractorKeepCurrent();
// Writes it at once (the window's question's answer).
void SetExtractorKeepCurrent(const QString& value);
// [subtitles] Enabled: whether an .srt file is written beside the AVI;
// "no" (or "false", "off", "0") turns it off, anything else keeps the
// default, yes.
bool SubtitlesEnabled();
// [subtitles] Languages: the comma-separated language codes in order of
// preference, trimmed, empty ones left out; empty (the default) for the
// desktop's language, then English.
QStringList SubtitleLanguages();
// [subtitles] Automatic: whether a page's automatic captions count when no
// written subtitles match; yes unless "no" (as Enabled).
bool SubtitleAutomatic();
// [subtitles] Encoding: the .srt file's text encoding as iconv names it,
// trimmed ("windows-1251"); empty (the default) for UTF-8.
QByteArray SubtitleEncoding();

}  // namespace ProgramSettings
