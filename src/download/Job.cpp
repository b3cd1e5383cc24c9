#include "download/Job.h"

#include "convert/ConverterLoader.h"
#include "download/AviName.h"
#include "download/EarlyConversion.h"
#include "download/StreamCheck.h"
#include "inputs/LocalInput.h"
#include "inputs/SessionPageFetcher.h"
#include "platform/Errors.h"
#include "platform/HttpSession.h"
#include "resolve/PageError.h"
#include "resolve/ResolveInput.h"

#include <QFile>

#include <utility>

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

Job::~Job()
{
    // Its reader goes before the files.
    m_early.reset();
}

JobOutcome Job::Run(LiveFigures& figures, StageBegan stageBegan)
{
    m_figures = &figures;
    m_stageBegan = std::move(stageBegan);
    HttpSession session(QString::fromLatin1(kUserAgent), m_stop);
    session.SetRetryPolicy(m_settings.retries);
    session.SetStallRule(m_settings.stall);
    m_session = &session;
    figures.downloaded = 0;
    figures.progress = 0;
    Begin(JobStage::GettingInfo);

    JobOutcome outcome;
    // Stop() ends transfers, yt-dlp and the conversion from inside; between
    // the steps the job looks itself, so no step starts after a stop.
    try {
        SessionPageFetcher pages(session, &figures.downloaded);
        outcome = Through(ResolveInput(Resolving(), pages, m_stop), pages);
    } catch (const StopRequested&) {
        outcome.error = JobError::Stopped;
    } catch (const PageError& e) {
        outcome = Failure(JobError::Other, e);
        outcome.note = e.Note();
    } catch (const ShortStreamError& e) {
        outcome = Failure(JobError::ShortStream, e);
        Discard();
    } catch (const InternetError& e) {
        outcome = Failure(JobError::Internet, e);
        Discard();
    } catch (const std::exception& e) {
        outcome = Failure(JobError::Other, e);
        Discard();
    } catch (...) {
        outcome.error = JobError::Other;
        outcome.reason = QStringLiteral("unexpected error");
        Discard();
    }
    m_early.reset();
    m_session = nullptr;
    return Ended(std::move(outcome));
}

JobOutcome Job::Through(ResolvedInput input, PageFetcher& pages)
{
    StopIfAsked();
    InputOnDisk fetched;
    for (bool resolved = false; !resolved;) {
        switch (input.kind) {
        case ResolvedInput::Kind::Search:
            return Searched(input);
        case ResolvedInput::Kind::PageList:
            return Listed(input);
        case ResolvedInput::Kind::LocalFile:
            // A folder that cannot take the AVI fails before anything is read.
            CheckOutputFolder(m_request.folder);
            fetched = {input.target.localPath, {}, input.target.name, input.target.origin};
            resolved = true;
            break;
        case ResolvedInput::Kind::PageVideo:
            fetched = FetchPageVideo(input);
            resolved = true;
            break;
        case ResolvedInput::Kind::Stream: {
            auto stream = FetchStream(input.target);
            if (const auto* none = std::get_if<NotAVideo>(&stream)) {
                input = ResolveInput(Resolving(), pages, m_stop, ResolveFrom::AfterProbe, none->note,
                                     none->unreachable);
                StopIfAsked();
                break;
            }
            fetched = std::get<InputOnDisk>(std::move(stream));
            resolved = true;
            break;
        }
        }
    }
    StopIfAsked();
    return Convert(fetched);
}

JobOutcome Job::Listed(const ResolvedInput& list)
{
    JobOutcome outcome;
    outcome.videos = list.videos;
    outcome.note = QStringLiteral("the page holds %1 videos; each is queued").arg(list.videos.size());
    return outcome;
}

JobOutcome Job::Searched(const ResolvedInput& search)
{
    Begin(JobStage::Searching);
    JobOutcome outcome;
    outcome.note = search.note;
    outcome.searchUrl = search.searchUrl;
    return outcome;
}

JobOutcome Job::Convert(const InputOnDisk& input)
{
    JobOutcome outcome;
    const QString output = OutputFor(input.name);
    // The finished AVI replaces a file of its name: never the input itself.
    if (SameFile(input.path, output))
        throw FileError("the AVI file would replace its own input '" + input.path.toStdString() + "'");
    outcome.outputPath = output;
    Begin(JobStage::Converting, output);
    ConvertOutcome result;
    // Begun while the stream arrived; the figure goes on from there.
    if (m_early && m_early->Started())
        result = m_early->Result();
    m_early.reset();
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
        m_files.Discard();
        return outcome;
    }
    outcome.error = JobError::Convert;
    if (input.origin == InputOrigin::Other && !result.aborted && result.notMedia) {
        // Nothing of it is worth keeping.
        outcome.reason = QStringLiteral("not a video file");
        m_files.Discard();
        return outcome;
    }
    // What was downloaded stays, so nothing is lost.
    outcome.reason = result.Message();
    outcome.keptStream = m_files.Keep();
    return outcome;
}

JobOutcome Job::Ended(JobOutcome outcome)
{
    // A job stopped on its way ends as stopped and leaves nothing behind,
    // not even a stream kept for a failed conversion; one that got through
    // before the stop keeps its outcome.
    if (m_stop.load() && outcome.Failed()) {
        m_files.Discard();
        outcome.error = JobError::Stopped;
        outcome.reason.clear();
        outcome.note.clear();
        outcome.keptStream.clear();
    }
    outcome.reached = m_reached;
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

ResolveRequest Job::Resolving() const
{
    return {m_request.address, m_request.item.position, m_settings.profile, m_settings.extractorProgram,
            m_settings.makerWeb};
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

void Job::Begin(JobStage stage, const QString& outputPath)
{
    m_reached = stage;
    m_figures->stage = stage;
    m_stageBegan(stage, outputPath);
}

void Job::StopIfAsked() const
{
    if (m_stop.load())
        throw StopRequested();
}

void Job::Discard()
{
    // Its reader first.
    m_early.reset();
    m_files.Discard();
}
