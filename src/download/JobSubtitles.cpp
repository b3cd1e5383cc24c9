/*
 * Writes the .srt for a finished AVI, naming it after the AVI's final path. When the input came
 * from a page, FromPage picks a subtitle track from the page's info JSON, fetches it into the
 * job's folder (by our own transfer or by the extractor) and converts it. Otherwise the input
 * file's own subtitle stream is converted. Any exception from fetching becomes a "download"
 * failure, so the caller only ever gets a log line back.
 */
#include "download/JobSubtitles.h"

#include "download/JobFiles.h"
#include "download/PlainFormats.h"
#include "fetch/FetcherFor.h"
#include "fetch/StreamTransfer.h"
#include "fetch/SubtitlesDownload.h"
#include "platform/Errors.h"
#include "subtitles/Subtitles.h"

#include <QFile>

namespace {

// Named in both the transfer's messages and the error text, so every message names the same thing.
const QString kSubject = QStringLiteral("the subtitles");

// Only the step and reason are set; every other field keeps its default, so the outcome reads as a
// failure.
SubtitleOutcome Failure(const QString& step, const QString& reason)
{
    SubtitleOutcome outcome;
    outcome.failedStep = step;
    outcome.reason = reason;
    return outcome;
}

// Without Accept-Encoding: the file is written as it comes, never decoded.
QList<QByteArray> PlainHeaders(const QList<QByteArray>& headers)
{
    QList<QByteArray> plain;
    for (const QByteArray& header : headers) {
        if (!header.toLower().startsWith("accept-encoding:"))
            plain << header;
    }
    return plain;
}

// The chosen format's file in folder by our transfer. Throws InternetError
// or FileError.
QString FetchByTransfer(const PageFormat& format, HttpSession& session, const QString& folder)
{
    TempFile file(QStringLiteral("ts"), folder);
    // The empty callback means subtitle bytes never reach the job's download figure.
    StreamTransfer transfer(session, kStreamChunk, {});
    const HttpAnswer answer = transfer.Run(file, format.address, kSubject, PlainHeaders(format.headers));
    file.Close();
    // The file is closed before the check, so an error answer throws only after the handle is
    // released.
    if (answer.IsError())
        throw InternetError(QStringLiteral("the server answered %1 for %2").arg(answer.Text(), kSubject).toStdString());
    return file.Path();
}

SubtitleOutcome FromPage(const InputOnDisk& input, const QByteArray& srtPath, const SubtitleSettings& settings,
                         HttpSession& session, JobFiles& files, const std::atomic<bool>& stop)
{
    const PageOrigin& page = *input.page;
    const QStringList languages = PreferredLanguages(settings, DesktopLanguage());
    const std::optional<SubtitleChoice> choice =
        ChooseSubtitles(ReadPageSubtitles(page.infoJson), languages, settings.automatic);
    // No track matched: the outcome carries only a note, with no failed step, so it is logged as
    // information rather than as a failure.
    if (!choice) {
        SubtitleOutcome none;
        none.notes << QStringLiteral("no subtitles in the chosen languages (%1)").arg(languages.join(QStringLiteral(", ")));
        return none;
    }
    QString fetched;
    if (FetcherFor(choice->format) == Fetcher::Stream) {
        fetched = FetchByTransfer(choice->format, session, files.Folder());
    } else {
        const SubtitlesDownload got = DownloadSubtitles(page.extractor, page.infoJson, *choice, files.Folder(), stop);
        // An empty path is how the extractor reports failure; its aborted flag is passed along so
        // a stop reads as a stop, not an error.
        if (got.path.isEmpty()) {
            SubtitleOutcome failed = Failure(QStringLiteral("download"), got.reason);
            failed.aborted = got.aborted;
            return failed;
        }
        fetched = got.path;
    }
    SubtitleOptions options = PageSubtitleOptions(*choice, settings);
    // An HLS rendition's cues keep to the video's own clock.
    options.picturePath = QFile::encodeName(input.path);
    return WriteSubtitlesInModule(QFile::encodeName(fetched), srtPath, options, &stop);
}

}  // namespace

QString WriteJobSubtitles(const QString& aviPath, const InputOnDisk& input, const SubtitleSettings& settings,
                          HttpSession& session, JobFiles& files, const std::atomic<bool>& stop)
{
    // Off means nothing is written and the log gets no line.
    if (!settings.enabled)
        return {};
    const QByteArray srtPath = SubtitlePathFor(QFile::encodeName(aviPath));
    SubtitleOutcome outcome;
    try {
        if (input.page)
            outcome = FromPage(input, srtPath, settings, session, files, stop);
        else
            outcome = WriteSubtitlesInModule(QFile::encodeName(input.path), srtPath,
                                             SubtitleOptionsFor(settings, DesktopLanguage()), &stop);
    } catch (const std::exception& e) {
        // Only the fetch throws.
        outcome = Failure(QStringLiteral("download"), QString::fromStdString(e.what()));
    }
    return outcome.Message();
}
