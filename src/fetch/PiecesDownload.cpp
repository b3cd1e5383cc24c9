#include "fetch/PiecesDownload.h"

#include "fetch/YtDlpAnswerFile.h"
#include "platform/ChildProcess.h"
#include "extractor/YtDlpErrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>

namespace {

using Kind = PiecesDownload::Kind;

// Inside the download's own folder, which is yt-dlp's working folder:
// relative, so that yt-dlp never expands a "~", "$" or "%" of the user's path.
const QString kAnswerName = QLatin1String(kYtDlpAnswerName);
const QString kOutputTemplate = QStringLiteral("piece.%(format_id)s.%(ext)s");
// Never created: with it, yt-dlp knows no ffmpeg program to call.
const QString kNoFfmpeg = QStringLiteral("no-ffmpeg");

constexpr const char* kProgressMarker = "[pieces] ";

PiecesDownload Make(Kind kind, QString reason = {}, QString path = {})
{
    PiecesDownload result;
    result.kind = kind;
    result.reason = std::move(reason);
    result.path = std::move(path);
    return result;
}

PiecesDownload Failed(QString reason)
{
    return Make(Kind::Failed, std::move(reason));
}

bool IsLive(const QJsonObject& video)
{
    const QString status = video.value(QLatin1String("live_status")).toString();
    return video.value(QLatin1String("is_live")).toBool() || status == QLatin1String("is_live") ||
           status == QLatin1String("is_upcoming");
}

// The answer yt-dlp is given, or why there is none.
struct OneFormat {
    QByteArray json;
    QString problem;
};

OneFormat Problem(QString problem)
{
    return {{}, std::move(problem)};
}

// The answer with only the format of that id left among its formats, so
// that no selection of yt-dlp's can reach another one (an id such as "mp4"
// or "best" means more than itself to -f). A problem instead when the
// answer is no single video's JSON, a live stream (which yt-dlp only records
// through ffmpeg) or has no such format.
OneFormat OneFormatAnswer(const QByteArray& infoJson, const QString& formatId)
{
    const QJsonDocument document = QJsonDocument::fromJson(infoJson);
    QJsonObject video = document.object();
    const QString type = video.value(QLatin1String("_type")).toString(QStringLiteral("video"));
    if (!document.isObject() || type != QLatin1String("video") ||
        !video.value(QLatin1String("formats")).isArray())
        return Problem(QStringLiteral("yt-dlp's answer is not one video's JSON"));
    if (IsLive(video))
        return Problem(QStringLiteral("this page's video is a live stream, which is not supported"));
    const QJsonArray formats = video.value(QLatin1String("formats")).toArray();
    const auto chosen = std::find_if(formats.begin(), formats.end(), [&](const QJsonValue& format) {
        return format.toObject().value(QLatin1String("format_id")).toString() == formatId;
    });
    if (formatId.isEmpty() || chosen == formats.end())
        return Problem(QStringLiteral("yt-dlp's answer has no format \"%1\"").arg(formatId));
    video.insert(QLatin1String("formats"), QJsonArray{*chosen});
    return {QJsonDocument(video).toJson(QJsonDocument::Compact), {}};
}

QString ProgressTemplate()
{
    return QStringLiteral("download:") + QLatin1String(kProgressMarker) +
           QStringLiteral("%(progress.downloaded_bytes)s %(progress.total_bytes)s "
                          "%(progress.total_bytes_estimate)s %(progress.fragment_index)s "
                          "%(progress.fragment_count)s");
}

QStringList Arguments(const QString& formatId)
{
    return {QStringLiteral("--ignore-config"),
            QStringLiteral("--no-update"),
            QStringLiteral("--no-cache-dir"),
            // Only the progress lines on stdout; errors still go to stderr.
            QStringLiteral("--quiet"),
            QStringLiteral("--progress"),
            QStringLiteral("--newline"),
            QStringLiteral("--progress-template"),
            ProgressTemplate(),
            QStringLiteral("--load-info-json"),
            kAnswerName,
            QStringLiteral("-f"),
            formatId,
            QStringLiteral("-o"),
            kOutputTemplate,
            QStringLiteral("--fixup"),
            QStringLiteral("never"),
            // yt-dlp's own HLS and DASH readers, never an external program.
            QStringLiteral("--downloader"),
            QStringLiteral("native"),
            // A missing piece fails the download rather than leaving a hole.
            QStringLiteral("--abort-on-unavailable-fragments"),
            QStringLiteral("--ffmpeg-location"),
            kNoFfmpeg,
            QStringLiteral("--no-mtime")};
}

// A figure of the progress line: 0 for NA, nonsense or less than nothing.
quint64 Figure(const QByteArray& text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value) || value <= 0)
        return 0;
    return value >= 1.8e19 ? 0 : static_cast<quint64>(std::llround(value));
}

int Count(const QByteArray& text)
{
    return static_cast<int>(std::min<quint64>(Figure(text), std::numeric_limits<int>::max()));
}

PiecesDownload FromFailure(const QString& program, const ProcessResult& run, const PiecesLimits& limits,
                           const std::atomic<bool>& abort)
{
    switch (run.end) {
    case ProcessResult::End::Aborted:
        return Make(Kind::Aborted, QStringLiteral("transfer aborted"));
    case ProcessResult::End::Stalled:
        return Make(Kind::Stalled, QStringLiteral("the transfer stalled: yt-dlp reported no progress for %1 s")
                                       .arg(SecondsText(limits.stall)));
    default:
        break;
    }
    return Failed(YtDlpFailure(run, std::chrono::milliseconds::max(), [&] { return VersionLine(program, abort); }));
}

// Whether yt-dlp can go on from the part files in work. It restarts a
// download whose .ytdl index it cannot read, or whose part file has no
// index, but appends to the old part file all the same: a kill at the wrong
// instant would leave a file holding the start twice.
bool PartsContinuable(const QDir& work)
{
    for (const QFileInfo& part : work.entryInfoList({QStringLiteral("*.part")}, QDir::Files | QDir::Hidden)) {
        if (part.fileName().contains(QLatin1String(".part-Frag")))
            continue;
        QFile index(work.filePath(part.completeBaseName() + QStringLiteral(".ytdl")));
        if (!index.open(QIODevice::ReadOnly))
            return false;
        const QJsonValue fragment = QJsonDocument::fromJson(index.read(1 << 16))
                                        .object()
                                        .value(QLatin1String("downloader"))
                                        .toObject()
                                        .value(QLatin1String("current_fragment"))
                                        .toObject()
                                        .value(QLatin1String("index"));
        if (!fragment.isDouble() || (fragment.toInt() > 0 && part.size() == 0))
            return false;
    }
    return true;
}

// Moves the one file yt-dlp wrote in work (besides the answer) into folder.
PiecesDownload TakeFile(const QDir& work, const QString& folder)
{
    const QStringList written = work.entryList(QDir::Files | QDir::Hidden | QDir::System);
    QStringList pieces;
    std::copy_if(written.begin(), written.end(), std::back_inserter(pieces),
                 [](const QString& name) { return name != kAnswerName; });
    if (pieces.size() != 1)
        return Failed(QStringLiteral("yt-dlp reported success but wrote %1 files, not one").arg(pieces.size()));
    const QString target = QDir(folder).filePath(pieces.front());
    // rename(2) replaces a file of that name in one step; QFile::rename would not.
    if (std::rename(QFile::encodeName(work.filePath(pieces.front())).constData(),
                    QFile::encodeName(target).constData()) != 0)
        return Failed(QStringLiteral("cannot move the downloaded file into %1").arg(folder));
    return Make(Kind::Done, {}, target);
}

}  // namespace

std::optional<PiecesProgress> ReadPiecesProgress(const QByteArray& line)
{
    if (!line.startsWith(kProgressMarker))
        return std::nullopt;
    const QList<QByteArray> figures =
        line.mid(qstrlen(kProgressMarker)).simplified().split(' ');
    if (figures.size() != 5)
        return std::nullopt;
    PiecesProgress progress;
    progress.bytes = Figure(figures[0]);
    const quint64 total = Figure(figures[1]);
    progress.estimate = total > 0 ? total : Figure(figures[2]);
    progress.fragment = Count(figures[3]);
    progress.fragments = Count(figures[4]);
    return progress;
}

PiecesDownload DownloadPieces(const ExtractorProgram& program, const QByteArray& infoJson,
                              const QString& formatId, const QString& folder,
                              const std::atomic<bool>& abort,
                              const std::function<void(const PiecesProgress&)>& onProgress,
                              const PiecesLimits& limits, const QString& continueIn)
{
    if (program.state != ExtractorProgram::State::Ready)
        return Failed(QStringLiteral("yt-dlp is not available to download this video"));
    const OneFormat answer = OneFormatAnswer(infoJson, formatId);
    if (!answer.problem.isEmpty())
        return Failed(answer.problem);

    // Everything yt-dlp writes, the answer included, stays in here and goes
    // with it; declared before the process, so removed after it has ended.
    // A folder to continue in outlives the run instead, with yt-dlp's part
    // files; only the answer, which holds the page's secrets, goes.
    std::optional<QTemporaryDir> temporary;
    QString workPath = continueIn;
    if (continueIn.isEmpty()) {
        temporary.emplace(QDir(folder).filePath(QStringLiteral(".pieces-XXXXXX")));
        workPath = temporary->isValid() ? temporary->path() : QString();
    } else {
        if (!PartsContinuable(QDir(continueIn)))
            QDir(continueIn).removeRecursively();
        if (!QDir().mkpath(continueIn))
            workPath.clear();
    }
    const QDir work(workPath);
    const QString answerPath = work.filePath(kAnswerName);
    if (!workPath.isEmpty())
        QFile::remove(answerPath);
    if (workPath.isEmpty() || !WriteYtDlpAnswer(answerPath, answer.json))
        return Failed(QStringLiteral("cannot write in %1").arg(workPath.isEmpty() ? folder : workPath));
    struct RemoveAnswer {
        QString path;
        ~RemoveAnswer() { QFile::remove(path); }
    } const removeAnswer{answerPath};

    ChildProcess process;
    process.SetWorkingDirectory(workPath);
    ProcessLimits processLimits;
    // A long video takes long: only a stall or the abort flag ends it early.
    processLimits.overall = std::chrono::milliseconds::max();
    processLimits.stall = limits.stall;
    const ProcessResult run =
        process.Run(program.path, program.arguments + Arguments(formatId), processLimits, abort, [&](const QByteArray& line) {
            const std::optional<PiecesProgress> progress = ReadPiecesProgress(line);
            if (progress && onProgress)
                onProgress(*progress);
            return progress.has_value();
        });
    if (abort.load())
        return Make(Kind::Aborted, QStringLiteral("transfer aborted"));
    if (run.end != ProcessResult::End::Exited || run.exitCode != 0)
        return FromFailure(program.path, run, limits, abort);
    return TakeFile(work, folder);
}
