#pragma once

#include "download/JobSettings.h"
#include "extractor/ExtractorProgram.h"

#include <QString>

#include <atomic>
#include <functional>

class HttpSession;

// Which yt-dlp a job's page runs: the one the setting names, as it is; else
// the newer of the kept copy and the one on PATH, with the JavaScript
// runtime a current one needs. With KeepCurrent=yes the kept copy is brought
// up to date first, once a day; with ask, an old or missing yt-dlp is
// offered to be kept current (the window asks; the job goes on meanwhile).
class JobExtractor {
public:
    struct Events {
        // A line for the log: "Updating yt-dlp A -> B... Done", or why not.
        std::function<void(const QString& line)> told;
        // The question to ask: "Keep yt-dlp current? Yours is ...".
        std::function<void(const QString& question)> offered;
    };

    JobExtractor(const JobSettings& settings, HttpSession& session, const std::atomic<bool>& stop, Events events);

    ExtractorProgram Pick();

private:
    ExtractorProgram Picked();
    void UpdateIfDue(const QString& fallback);
    void OfferIfOld(const QString& path, const QString& version);

    const JobSettings& m_settings;
    HttpSession& m_session;
    const std::atomic<bool>& m_stop;
    Events m_events;
};

// The question for a yt-dlp of that version (empty when none runs), with
// the newest releases when known: "Keep yt-dlp current? Yours is 2023.03.04,
// 1380 days old; the newest is 2026.10.26 from github.com/yt-dlp (3.1 MB),
// with deno 2.6.4 for YouTube (45 MB)".
QString KeepCurrentQuestion(const QString& version, qint64 ageDays, const QString& newest, qint64 newestBytes,
                            const QString& deno, qint64 denoBytes);
