#pragma once

#include "download/InputFetcher.h"
#include "subtitles/SubtitleSettings.h"

#include <QString>

#include <atomic>

class HttpSession;
class JobFiles;

// Writes the .srt beside a finished AVI (its final name decides the
// .srt's): a page's subtitles in the first chosen language it has, fetched
// into the job's folder; else the input's own text subtitle stream.
// Returns the log's line ("subtitles: en", the note that none are in the
// chosen languages, or why they failed); empty when settings turn them off.
// Never throws: subtitles never fail the job.
QString WriteJobSubtitles(const QString& aviPath, const InputOnDisk& input, const SubtitleSettings& settings,
                          HttpSession& session, JobFiles& files, const std::atomic<bool>& stop);
