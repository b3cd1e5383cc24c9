#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>

#include <chrono>
#include <functional>

struct ProcessResult;

// Reading what yt-dlp wrote to stderr. Only its ERROR lines are shown;
// a warning only adds what the user can do about it.

// A limit in whole seconds for a message, rounded up, at least 1.
QString SecondsText(std::chrono::milliseconds limit);

// The last "ERROR: " line without that prefix and without the bug-report
// tail ("; please report this issue on  https://... yt-dlp -U", or ". Please
// report..." after a full stop, which is kept). Empty when there is none.
QString LastYtDlpError(const QByteArray& errors);

// True when an ERROR line says it has no extractor for the page
// ("ERROR: Unsupported URL: ...").
bool IsUnsupportedUrl(const QByteArray& errors);

// The option a usage error named ("yt-dlp: error: no such option: --x" gives
// "--x"); empty when stderr holds no such line.
QString UnknownOption(const QByteArray& errors);

// How many days a version such as "2023.03.04" (a further ".N" part or
// anything after it ignored) was released before today; -1 when the version
// does not start with a date, or names a day after today.
qint64 VersionAgeDays(const QString& version, const QDate& today);

// "yt-dlp VERSION is N days old; sites change often, and a newer one may
// read this page" when VersionAgeDays is more than 90; else empty.
QString VersionAgeNote(const QString& version, const QDate& today);

// Why a run of yt-dlp that did not exit 0 failed, in one sentence for the
// user, the same for every way the program runs it:
// - not started, crashed, time-out (overall), more output than the cap;
// - exit 2 naming an option: "yt-dlp VERSION is too old (it does not know
//   OPT)" ("this yt-dlp" when version() says nothing);
// - "yt-dlp: " and its last ERROR line, else the last Python exception;
// - else "yt-dlp ended with exit status N without saying why";
// the last two followed by "; this site asks for a signed-in browser: set
// [extractor] CookiesFromBrowser (see the README)" when the ERROR asks for a
// sign-in or a bot check, and by "; yt-dlp needs deno or node 22 for this
// site (tamble-get --update-extractor)" when a WARNING says no JavaScript
// runtime was found.
// version() is asked only for the too-old sentence. Aborted and stalled runs
// are the caller's to describe.
QString YtDlpFailure(const ProcessResult& run, std::chrono::milliseconds overall,
                     const std::function<QString()>& version);
