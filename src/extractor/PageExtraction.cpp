#include "extractor/PageExtraction.h"

#include "extractor/ExtractorProcess.h"
#include "extractor/FormatCheck.h"
#include "extractor/YtDlpAnswer.h"
#include "extractor/YtDlpErrors.h"

#include <QDate>
#include <QUrl>

#include <algorithm>
#include <utility>
#include <variant>

namespace {

using Kind = PageExtraction::Kind;


PageExtraction Make(Kind kind, QString reason = {}, QString note = {})
{
    PageExtraction result;
    result.kind = kind;
    result.reason = std::move(reason);
    result.note = std::move(note);
    return result;
}

QStringList Arguments(const QString& address, ConvertProfile profile, const ExtractionLimits& limits,
                      int playlistItem)
{
    QStringList arguments{QStringLiteral("--ignore-config"),
                          QStringLiteral("--no-update"),
                          QStringLiteral("--socket-timeout"),
                          QString::number(limits.socketTimeout.count()),
                          QStringLiteral("--no-playlist"),
                          QStringLiteral("-J"),
                          QStringLiteral("-f"),
                          FormatSelection(profile)};
    // A list answers with its entries' pages only, not each one read.
    if (playlistItem > 0)
        arguments << QStringLiteral("--playlist-items") << QString::number(playlistItem);
    else
        arguments << QStringLiteral("--flat-playlist");
    arguments << QStringLiteral("--") << address;
    return arguments;
}

// The program's own version line, or empty when it gives none.
QString SecondsText(std::chrono::milliseconds limit)
{
    return QString::number(std::max<qint64>(1, (limit.count() + 999) / 1000));
}

// Why a run that gave no usable answer failed, before the version is known.
QString FailureReason(const ProcessResult& run, const ExtractionLimits& limits)
{
    switch (run.end) {
    case ProcessResult::End::TimedOut:
        return QStringLiteral("yt-dlp did not finish within %1 s").arg(SecondsText(limits.overall));
    case ProcessResult::End::TooMuchOutput:
        return QStringLiteral("yt-dlp's answer is larger than 8 MiB");
    case ProcessResult::End::Crashed:
        return QStringLiteral("yt-dlp crashed");
    case ProcessResult::End::FailedToStart:
        return QStringLiteral("yt-dlp could not be started");
    case ProcessResult::End::Exited:
    case ProcessResult::End::Aborted:
    // Only a run that reads progress lines can stall; this one reads none.
    case ProcessResult::End::Stalled:
        break;
    }
    const QString error = LastYtDlpError(run.errors);
    if (!error.isEmpty())
        return QStringLiteral("yt-dlp: ") + error;
    return QStringLiteral("yt-dlp ended with exit status %1 without saying why").arg(run.exitCode);
}

PageExtraction Failed(const QString& program, const QString& reason, const std::atomic<bool>& abort)
{
    const QString version = ExtractorVersion(program, abort);
    if (abort.load())
        return Make(Kind::Aborted);
    return Make(Kind::Failed, reason, VersionAgeNote(version, QDate::currentDate()));
}

PageExtraction TooOld(const QString& program, const QString& option, const std::atomic<bool>& abort)
{
    const QString version = ExtractorVersion(program, abort);
    if (abort.load())
        return Make(Kind::Aborted);
    const QString who = version.isEmpty() ? QStringLiteral("this yt-dlp") : QStringLiteral("yt-dlp ") + version;
    return Make(Kind::Failed, QStringLiteral("%1 is too old (it does not know %2)").arg(who, option));
}

PageExtraction Refused(const PageFormat& format)
{
    const QString scheme = QUrl(format.address).scheme().toLower();
    if (scheme.isEmpty() || scheme == QLatin1String("file"))
        return Make(Kind::Refused, QStringLiteral("a page never leads to a file on this computer"));
    return Make(Kind::Refused, QStringLiteral("this page's video is not an http or https address (%1)").arg(scheme));
}

PageExtraction Checked(PageVideo video)
{
    for (const PageFormat& format : video.formats) {
        if (CheckFormat(format) == FormatFit::NotWeb)
            return Refused(format);
    }
    PageExtraction result = Make(Kind::Found);
    result.video = std::move(video);
    return result;
}

PageExtraction Unavailable(ExtractorProgram::State state)
{
    if (state == ExtractorProgram::State::Off)
        return Make(Kind::Off);
    return Make(Kind::NotInstalled, {},
                QStringLiteral("yt-dlp is not installed; with it this page could be read "
                               "(apt install yt-dlp, or [extractor] Program in the settings)"));
}

// A run that did not exit 0.
PageExtraction FromFailure(const QString& program, const ProcessResult& run, const ExtractionLimits& limits,
                           const std::atomic<bool>& abort)
{
    if (run.end == ProcessResult::End::FailedToStart)
        return Make(Kind::Failed, FailureReason(run, limits));
    if (run.end == ProcessResult::End::Exited) {
        // Exit 2 is a usage error: an option this yt-dlp does not know.
        const QString option = run.exitCode == 2 ? UnknownOption(run.errors) : QString();
        if (!option.isEmpty())
            return TooOld(program, option, abort);
        if (IsUnsupportedUrl(run.errors))
            return Make(Kind::Unsupported);
    }
    return Failed(program, FailureReason(run, limits), abort);
}

// What one entry of a list gave: that video or an error, never a list.
PageExtraction FromItemAnswer(const QString& program, YtDlpAnswer answer, int playlistItem,
                              const std::atomic<bool>& abort)
{
    if (auto* video = std::get_if<PageVideo>(&answer))
        return Checked(std::move(*video));
    if (const auto* error = std::get_if<AnswerError>(&answer))
        return Failed(program, error->reason, abort);
    if (std::holds_alternative<NoVideo>(answer))
        return Make(Kind::Failed, QStringLiteral("yt-dlp found no video %1 on this page").arg(playlistItem));
    return Make(Kind::Failed, QStringLiteral("video %1 of this page is a list of videos itself, "
                                             "which is not supported")
                                  .arg(playlistItem));
}

}  // namespace

QString FormatSelection(ConvertProfile profile)
{
    // "<=?" lets formats of unknown height through.
    return profile == ConvertProfile::Player ? QStringLiteral("b[height<=?576]/bv[height<=?576]+ba/b")
                                             : QStringLiteral("bv*+ba/b");
}

PageExtraction ExtractPageVideo(const ExtractorProgram& program, const QString& address,
                                ConvertProfile profile, const std::atomic<bool>& abort,
                                const ExtractionLimits& limits, int playlistItem)
{
    if (program.state != ExtractorProgram::State::Ready)
        return Unavailable(program.state);
    ProcessLimits processLimits;
    processLimits.overall = limits.overall;
    const ProcessResult run = RunExtractorProcess(program.path, Arguments(address, profile, limits, playlistItem),
                                                  processLimits, abort);
    if (run.end == ProcessResult::End::Aborted || abort.load())
        return Make(Kind::Aborted);
    if (run.end != ProcessResult::End::Exited || run.exitCode != 0)
        return FromFailure(program.path, run, limits, abort);
    YtDlpAnswer answer = ReadYtDlpAnswer(run.output);
    if (playlistItem > 0)
        return FromItemAnswer(program.path, std::move(answer), playlistItem, abort);
    if (std::holds_alternative<NoVideo>(answer))
        return Make(Kind::Unsupported);
    if (const auto* error = std::get_if<AnswerError>(&answer))
        return Failed(program.path, error->reason, abort);
    if (auto* video = std::get_if<PageVideo>(&answer))
        return Checked(std::move(*video));
    const PageList& list = std::get<PageList>(answer);
    // One entry that the listing only named: read it on its own.
    if (list.entries.size() == 1)
        return ExtractPageVideo(program, address, profile, abort, limits, list.entries.front().position);
    PageExtraction several = Make(Kind::Several);
    several.entries = list.entries;
    return several;
}
