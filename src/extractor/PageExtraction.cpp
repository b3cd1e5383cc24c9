/*
 * Asks yt-dlp for a page's video as JSON and turns the run into a PageExtraction. Extract puts the
 * program's own arguments before the ones Arguments builds, runs them through RunChildProcess, and
 * routes the outcome. Failed runs go to FromFailure, and parsed answers go to Checked, to Several,
 * or to a second Extract for a lone list entry. Failure paths may run yt-dlp --version once, for a
 * reason or an age note, and they check abort again afterwards. FormatSelection and FormatSorting
 * supply the -f and -S values that ExtractPageVideo passes down.
 */
#include "extractor/PageExtraction.h"

#include "platform/ChildProcess.h"
#include "extractor/FormatCheck.h"
#include "extractor/YtDlpAnswer.h"
#include "extractor/YtDlpErrors.h"

#include <QDate>
#include <QUrl>

#include <algorithm>
#include <optional>
#include <utility>
#include <variant>

namespace {

using Kind = PageExtraction::Kind;

// Every result is built here, so video and entries stay empty unless the caller fills them
// afterwards.
PageExtraction Make(Kind kind, QString reason = {}, QString note = {})
{
    PageExtraction result;
    result.kind = kind;
    result.reason = std::move(reason);
    result.note = std::move(note);
    return result;
}

// -f and -S with their values.
QStringList Selection(ConvertProfile profile)
{
    return QStringList{QStringLiteral("-f"), FormatSelection(profile)} + FormatSorting(profile);
}

QStringList Arguments(const QString& address, const QStringList& selection, const ExtractionLimits& limits,
                      int playlistItem)
{
    // --ignore-config keeps the user's yt-dlp configuration from changing the answer, and -J
    // prints the whole answer as one JSON document. The socket timeout is passed in whole seconds.
    QStringList arguments{QStringLiteral("--ignore-config"),
                          QStringLiteral("--no-update"),
                          QStringLiteral("--socket-timeout"),
                          QString::number(limits.socketTimeout.count()),
                          QStringLiteral("--no-playlist"),
                          QStringLiteral("-J")};
    arguments << selection;
    // A list answers with its entries' pages only, not each one read.
    if (playlistItem > 0)
        arguments << QStringLiteral("--playlist-items") << QString::number(playlistItem);
    else
        arguments << QStringLiteral("--flat-playlist");
    // "--" ends the options, so an address that starts with a dash is still read as the address.
    arguments << QStringLiteral("--") << address;
    return arguments;
}

PageExtraction Failed(const QString& program, const QString& reason, const std::atomic<bool>& abort)
{
    // The version run happens first because it can itself be aborted, and only then is abort
    // checked.
    const QString version = VersionLine(program, abort);
    if (abort.load())
        return Make(Kind::Aborted);
    return Make(Kind::Failed, reason, VersionAgeNote(version, QDate::currentDate()));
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
    // A single NotWeb format refuses the whole video, even when the other formats could be
    // fetched. InPieces formats pass through unchanged.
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
                               "(tamble-get --update-extractor, or [extractor] Program in the settings)"));
}

// A run that did not exit 0.
PageExtraction FromFailure(const QString& program, const ProcessResult& run, const ExtractionLimits& limits,
                           const std::atomic<bool>& abort)
{
    const bool exited = run.end == ProcessResult::End::Exited;
    // Exit 2 together with an unknown option marks a yt-dlp older than these arguments. Its errors
    // are then never read as an unsupported URL.
    const bool tooOld = exited && run.exitCode == 2 && !UnknownOption(run.errors).isEmpty();
    if (exited && !tooOld && IsUnsupportedUrl(run.errors))
        return Make(Kind::Unsupported);
    std::optional<QString> version;
    // Memoized, so yt-dlp --version runs at most once, whether YtDlpFailure asks for it, the note
    // does, or both.
    const auto askVersion = [&] {
        if (!version)
            version = VersionLine(program, abort);
        return *version;
    };
    const QString reason = YtDlpFailure(run, limits.overall, askVersion);
    // Checked after YtDlpFailure, because the version run inside it may have been cut short.
    if (abort.load())
        return Make(Kind::Aborted);
    // A program that did not start has no version; one too old needs no note.
    if (tooOld || run.end == ProcessResult::End::FailedToStart)
        return Make(Kind::Failed, reason);
    return Make(Kind::Failed, reason, VersionAgeNote(askVersion(), QDate::currentDate()));
}

// What one entry of a list gave: that video or an error, never a list.
PageExtraction FromItemAnswer(const QString& program, YtDlpAnswer answer, int playlistItem,
                              const std::atomic<bool>& abort)
{
    // The alternatives are tried as video, error and no video; whatever is left is a nested list.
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

PageExtraction Extract(const ExtractorProgram& program, const QString& address, const QStringList& selection,
                       const std::atomic<bool>& abort, const ExtractionLimits& limits, int playlistItem)
{
    if (program.state != ExtractorProgram::State::Ready)
        return Unavailable(program.state);
    ProcessLimits processLimits;
    processLimits.overall = limits.overall;
    const ProcessResult run = RunChildProcess(
        program.path, program.arguments + Arguments(address, selection, limits, playlistItem), processLimits, abort);
    // Reading the flag as well catches an abort set after a run that ended some other way.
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
        return Extract(program, address, selection, abort, limits, list.entries.front().position);
    // Two or more entries remain at this point, because PlaylistOf already turned an empty list
    // into NoVideo.
    PageExtraction several = Make(Kind::Several);
    several.entries = list.entries;
    return several;
}

}  // namespace

QString FormatSelection(ConvertProfile profile)
{
    // "<=?" lets formats of unknown height through. Picture and sound apart
    // come first: sites keep their better pictures apart from the sound, and
    // a file with both is often only their smallest.
    return profile == ConvertProfile::Player ? QStringLiteral("bv*[height<=?576]+ba/b[height<=?576]/b")
                                             : QStringLiteral("bv*+ba/b");
}

QStringList FormatSorting(ConvertProfile profile)
{
    // Among equal heights, the codecs the player's AVI is made from cost the
    // converter least.
    if (profile == ConvertProfile::Player)
        return {QStringLiteral("-S"), QStringLiteral("res:576,vcodec:h264,acodec:aac")};
    return {};
}

PageExtraction ExtractPageVideo(const ExtractorProgram& program, const QString& address,
                                ConvertProfile profile, const std::atomic<bool>& abort,
                                const ExtractionLimits& limits, int playlistItem)
{
    return Extract(program, address, Selection(profile), abort, limits, playlistItem);
}

PageExtraction ExtractPageFormat(const ExtractorProgram& program, const QString& address, const QString& formatId,
                                 const std::atomic<bool>& abort, const ExtractionLimits& limits, int playlistItem)
{
    // The two-item list replaces both -f and the profile's -S, so this run does no sorting.
    return Extract(program, address, {QStringLiteral("-f"), formatId}, abort, limits, playlistItem);
}
