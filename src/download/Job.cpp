#include "download/Job.h"

#include "convert/ConverterLoader.h"
#include "download/AviName.h"
#include "download/EarlyConversion.h"
#include "download/InputFetcher.h"
#include "download/JobExtractor.h"
#include "download/JobSubtitles.h"
#include "download/StreamCheck.h"
#include "inputs/LocalInput.h"
#include "inputs/SessionPageFetcher.h"
#include "keep/KeptJob.h"
#include "platform/Errors.h"
#include "platform/HttpSession.h"
#include "resolve/PageError.h"
#include "resolve/ResolveInput.h"

#include <QFile>

#include <utility>
#include <variant>

namespace {

constexpr char kUserAgent[] = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1)";

JobOutcome Failure(JobError error, const std::exception& e)
{
    JobOutcome outcome;
    outcome.error = error;
    outcome.reason = QString::fromStdString(e.what());
    return outcome;
}

}  // namespace

Job::Job(JobRequest request, JobSettings settings) : m_request(std::move(request)), m_settings(std::move(settings))
{
}

JobOutcome Job::Run(LiveFigures& figures, JobProgress::Listeners listeners)
{
    m_figures = &figures;
    JobProgress progress(figures, std::move(listeners));
    HttpSession session(QString::fromLatin1(kUserAgent), m_stop);
    session.SetRetryPolicy(m_settings.retries);
    session.SetStallRule(m_settings.stall);
    figures.downloaded = 0;
    figures.progress = 0;
    progress.Begin(JobStage::GettingInfo);

    JobOutcome outcome;
    // Stop() ends transfers, yt-dlp and the conversion from inside; between
    // the steps the job looks itself, so no step starts after a stop.
    try {
        OpenKept(progress);
        SessionPageFetcher pages(session, &figures.downloaded);
        outcome = Through(ResolveInput(Resolving(session, progress), pages, m_stop), session, pages, progress);
    } catch (const StopRequested&) {
        outcome.error = JobError::Stopped;
    } catch (const PageError& e) {
        outcome = Failure(JobError::Other, e);
        outcome.note = e.Note();
    } catch (const ShortStreamError& e) {
        outcome = Failure(JobError::ShortStream, e);
    } catch (const InternetError& e) {
        outcome = Failure(JobError::Internet, e);
    } catch (const std::exception& e) {
        outcome = Failure(JobError::Other, e);
    } catch (...) {
        outcome.error = JobError::Other;
        outcome.reason = QStringLiteral("unexpected error");
    }
    SettleFiles(outcome);
    return Ended(std::move(outcome), progress);
}

void Job::OpenKept(const JobProgress& progress)
{
    if (m_settings.stateFolder.isEmpty())
        return;
    const KeptJobKey key{m_request.address, m_request.folder, m_settings.profile, m_request.item.position};
    m_kept = std::make_unique<KeptJob>(m_settings.stateFolder, key, m_settings.fresh);
    if (m_kept->Busy())
        throw FileError("another Tamble program is fetching this video now");
    if (!m_kept->Note().isEmpty() && progress.Told().told)
        progress.Told().told(m_kept->Note());
    m_files.KeepIn(m_kept.get());
}

void Job::SettleFiles(JobOutcome& outcome)
{
    if (m_suspend.load() && outcome.Failed()) {
        // Closed or interrupted: the input so far waits for the next run.
        m_files.Suspend();
        return;
    }
    // Whatever failed before the conversion leaves nothing of its input;
    // a job with nothing to fetch leaves nothing kept either.
    if (outcome.keptStream.isEmpty())
        m_files.Discard();
}

JobOutcome Job::Through(ResolvedInput input, HttpSession& session, PageFetcher& pages, JobProgress& progress)
{
    StopIfAsked();
    InputFetcher fetcher(session, m_files, progress, m_settings, m_request.folder,
                         [this](const VideoName& name) { return OutputFor(name); },
                         [this](InputOrigin origin) { return Options(origin); }, m_stop);
    for (;;) {
        switch (input.kind) {
        case ResolvedInput::Kind::Search: {
            progress.Begin(JobStage::Searching);
            JobOutcome outcome;
            outcome.note = input.note;
            outcome.searchUrl = input.searchUrl;
            return outcome;
        }
        case ResolvedInput::Kind::PageList: {
            JobOutcome outcome;
            outcome.videos = input.videos;
            outcome.note = QStringLiteral("the page holds %1 videos; each is queued").arg(input.videos.size());
            return outcome;
        }
        case ResolvedInput::Kind::LocalFile:
            // A folder that cannot take the AVI fails before anything is read.
            CheckOutputFolder(m_request.folder);
            return Convert(InputOnDisk(input.target.localPath, input.target.name, input.target.origin), session,
                           progress);
        case ResolvedInput::Kind::PageVideo: {
            InputOnDisk fetched = fetcher.FetchPageVideo(input);
            fetched.page = PageOrigin{input.video.infoJson, input.extractor};
            return Convert(std::move(fetched), session, progress);
        }
        case ResolvedInput::Kind::Stream:
            auto stream = fetcher.FetchStream(input.target);
            if (auto* fetched = std::get_if<InputOnDisk>(&stream))
                return Convert(std::move(*fetched), session, progress);
            const NotAVideo& none = std::get<NotAVideo>(stream);
            input = ResolveInput(Resolving(session, progress), pages, m_stop, ResolveFrom::AfterProbe, none.note,
                                 none.unreachable);
            StopIfAsked();
            break;
        }
    }
}

JobOutcome Job::Convert(InputOnDisk input, HttpSession& session, JobProgress& progress)
{
    StopIfAsked();
    JobOutcome outcome;
    const QString output = OutputFor(input.name);
    // The finished AVI replaces a file of its name: never the input itself.
    if (SameFile(input.path, output))
        throw FileError("the AVI file would replace its own input '" + input.path.toStdString() + "'");
    outcome.outputPath = output;
    progress.Begin(JobStage::Converting, output);
    ConvertOutcome result;
    // Begun while the stream arrived; the figure goes on from there.
    if (input.early && input.early->Started())
        result = input.early->Result();
    input.early.reset();
    // Not begun early, or failed reading the stream as it arrived: the
    // whole file, as it is read after the download.
    if (!result.ok && !result.aborted) {
        m_figures->progress = 0;
        ConvertOptions options = Options(input.origin);
        options.audioPath = QFile::encodeName(input.audioPath);
        result = ConvertToAviInModule(QFile::encodeName(input.path), QFile::encodeName(output),
                                      &m_figures->progress, &m_stop, options);
    }
    if (result.ok) {
        if (result.audioAsMp3 || !result.endedEarly.isEmpty())
            outcome.note = result.Message();
        // Before the job's files go: a page's subtitles are fetched into them.
        outcome.subtitles = WriteJobSubtitles(output, input, m_settings.subtitles, session, m_files, m_stop);
        m_files.Discard();
        return outcome;
    }
    // Stopped: its input is left to the rule for stopped jobs.
    if (result.aborted)
        StopIfAsked();
    outcome.error = JobError::Convert;
    if (input.origin == InputOrigin::Other && !result.aborted && result.notMedia) {
        // Nothing of it is worth keeping.
        outcome.reason = QStringLiteral("not a video file");
        return outcome;
    }
    // What was downloaded stays, so nothing is lost.
    outcome.reason = result.Message();
    outcome.keptStream = m_files.Keep();
    return outcome;
}

JobOutcome Job::Ended(JobOutcome outcome, const JobProgress& progress)
{
    // A job stopped on its way ends as stopped and leaves nothing behind,
    // not even a stream kept for a failed conversion; one that got through
    // before the stop keeps its outcome.
    if (m_stop.load() && outcome.Failed()) {
        if (!m_suspend.load())
            m_files.Discard();
        outcome.error = JobError::Stopped;
        outcome.reason.clear();
        outcome.note.clear();
        outcome.keptStream.clear();
    }
    outcome.reached = progress.Reached();
    outcome.bytes = m_figures->downloaded.load();
    outcome.permille = m_figures->progress.load();
    return outcome;
}

std::vector<std::shared_ptr<Job>> Job::VideoJobs(const JobOutcome& outcome) const
{
    std::vector<std::shared_ptr<Job>> jobs;
    for (const PageEntry& video : outcome.videos)
        jobs.push_back(std::make_shared<Job>(JobRequest(m_request.address, m_request.folder, {}, video), m_settings));
    return jobs;
}

ResolveRequest Job::Resolving(HttpSession& session, const JobProgress& progress) const
{
    const auto extractor = [this, &session, &progress] {
        return JobExtractor(m_settings, session, m_stop, {progress.Told().told, progress.Told().offered}).Pick();
    };
    return {m_request.address, m_request.item.position, m_settings.profile, extractor, m_settings.makerWeb};
}

QString Job::OutputFor(const VideoName& name) const
{
    return AviPath(m_request.folder, name, m_request.writtenBefore);
}

ConvertOptions Job::Options(InputOrigin origin) const
{
    ConvertOptions options;
    options.origin = origin;
    options.profile = m_settings.profile;
    return options;
}

void Job::StopIfAsked() const
{
    if (m_stop.load())
        throw StopRequested();
}
