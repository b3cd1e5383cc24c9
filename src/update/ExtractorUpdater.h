#pragma once

#include "update/Release.h"
#include "update/UpdateSettings.h"

#include <QDateTime>
#include <QString>

#include <atomic>
#include <functional>
#include <optional>

class HttpSession;

// How the update of one program (yt-dlp or deno) ended.
struct ToolUpdate {
    enum class Result {
        // The kept copy is the release's, or newer.
        Current,
        Updated,
        // Nothing was kept; message says which check failed.
        Failed,
    };
    Result result = Result::Failed;
    // "yt-dlp" or "deno".
    QString tool;
    // The version before (empty when none) and the release's (empty when
    // the release was not read).
    QString from;
    QString to;
    // Why it failed; empty otherwise.
    QString message;

    bool Failed() const { return result == Result::Failed; }
    // "Updating yt-dlp 2023.03.04 -> 2026.10.26... Done", or the reason.
    QString Line() const;
};

struct UpdateReport {
    ToolUpdate ytDlp;
    ToolUpdate deno;
    bool Ok() const { return !ytDlp.Failed() && !deno.Failed(); }
};

// What the window's question names: the newest releases and their sizes.
struct UpdateOffer {
    QString ytDlp;
    qint64 ytDlpBytes = -1;
    QString deno;
    qint64 denoBytes = -1;
};

// Fetches yt-dlp's and deno's latest releases, checks them (yt-dlp: sums
// signed by the release key, the zipapp's hash in them, the API's digest;
// deno: the zip's .sha256sum and the API's digest) and keeps them in the
// kept folder after a trial run. Runs on a worker thread; one call at a time.
class ExtractorUpdater {
public:
    struct Events {
        // "Updating yt-dlp 2023.03.04 -> 2026.10.26...": a download starts.
        std::function<void(const QString& text)> starting;
        // The download's figure: bytes done and the total (-1 unknown).
        std::function<void(qint64 done, qint64 total)> progress;
        // One program's update ended.
        std::function<void(const ToolUpdate& update)> finished;
    };

    // fallbackYtDlp: the yt-dlp that runs when none is kept (from PATH),
    // named as the "from" version; may be empty. python: what runs the
    // zipapp ("python3" from PATH when empty).
    ExtractorUpdater(UpdateSettings settings, HttpSession& session, QString fallbackYtDlp = {},
                     QString python = {});

    void SetEvents(Events events) { m_events = std::move(events); }

    // Checks and updates both now, and records the check.
    UpdateReport UpdateNow(const QDateTime& now = QDateTime::currentDateTimeUtc());
    // The same when no check was made in the last day; nothing otherwise.
    std::optional<UpdateReport> UpdateIfDue(const QDateTime& now = QDateTime::currentDateTimeUtc());
    // Reads the releases only, for the question. Throws UpdateRefused.
    UpdateOffer Offer();

    // The versions of the kept copies; empty when none.
    QString KeptYtDlpVersion();
    QString KeptDenoVersion();

    const std::atomic<bool>& AbortFlag() const;

    static constexpr char kYtDlpRepository[] = "yt-dlp/yt-dlp";
    static constexpr char kDenoRepository[] = "denoland/deno";
    static constexpr char kYtDlpAsset[] = "yt-dlp";
    static constexpr char kDenoAsset[] = "deno-x86_64-unknown-linux-gnu.zip";

private:
    ToolUpdate UpdateYtDlp();
    ToolUpdate UpdateDeno();
    ToolUpdate Run(const QString& tool, const std::function<void(ToolUpdate&)>& steps);
    void Announce(const ToolUpdate& update);
    // The kept yt-dlp's newest allowed release, after the lock lines.
    QString AllowedYtDlpTag(const Release& latest);

    UpdateSettings m_settings;
    HttpSession& m_session;
    QString m_fallbackYtDlp;
    QString m_python;
    Events m_events;
};
