#pragma once

// Subtitles beside the AVI, for the job. All calls are on the job's worker
// thread; none throws; each result is a value.
//
// 1. Settings: the front end fills SubtitleSettings from ProgramSettings
//    (SubtitlesEnabled, SubtitleLanguages, SubtitleAutomatic,
//    SubtitleEncoding) and hands it to the job; nothing happens when
//    enabled is false.
// 2. A page (yt-dlp's answer): ReadPageSubtitles(video.infoJson), then
//    ChooseSubtitles(subtitles, PreferredLanguages(settings,
//    DesktopLanguage()), settings.automatic). Fetch choice->format into the
//    job's folder: by FetcherFor(format), with our transfer and its headers;
//    otherwise through yt-dlp (--load-info-json, --skip-download,
//    --write-subs or, for choice->automatic, --write-auto-subs,
//    --sub-langs choice->language, --sub-format choice->format.extension).
//    Then WriteSubtitlesInModule(fetched, SubtitlePathFor(aviPath),
//    PageSubtitleOptions(*choice, settings) with picturePath set to the
//    video's file, abort). No choice: the log's
//    note is "no subtitles in the chosen languages (...)".
// 3. A file or a link to one: WriteSubtitlesInModule(inputPath,
//    SubtitlePathFor(aviPath), SubtitleOptionsFor(settings,
//    DesktopLanguage()), abort).
// 4. After the AVI is in place (its final name, " (2)" included, decides the
//    .srt's name): log outcome.Message(). A failed or missing .srt never
//    fails the job: the AVI stays.

#include "convert/ConverterLoader.h"
#include "convert/WriteSubtitles.h"
#include "subtitles/PageSubtitlesReader.h"
#include "subtitles/SubtitleChoice.h"
#include "subtitles/SubtitleSettings.h"
