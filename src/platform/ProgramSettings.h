#pragma once

#include <QString>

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

}  // namespace ProgramSettings
