// What a job's entry reads like, for each sequence of stages, figures and
// outcomes: the log as its sinks would build it, live figures in brackets.
#include "download/JobPresenter.h"
#include "support/StatusRecorder.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <variant>
#include <vector>

namespace {

// The output path used in two places: the test passes it to OnStageChanged when a stage is
// Converting, and Ended sets it as outputPath for outcomes that reached Converting; the expected
// entries quote it after "Saving to".
const QString kOutput = QStringLiteral("/home/me/Videos/My clip.avi");

// A stage begins; the job's figures stand at `now` meanwhile.
struct Stage {
    JobStage stage;
    // Left empty when a case gives no figures, so the figure source reads empty figures while that
    // stage begins.
    JobFigures now{};
};
// A refresh tick with the job's figures at `now`.
struct Tick {
    JobFigures now;
};
// Ends a sequence; the test empties the live figures before handing over the outcome, so any final
// figure must come from the outcome itself.
struct Finish {
    JobOutcome outcome;
};
using Step = std::variant<Stage, Tick, Finish>;

// A log like the window's: text grows at the end; a figure replaces
// everything written since the last text.
class LogSink {
public:
    explicit LogSink(JobPresenter& presenter)
    {
        QObject::connect(&presenter, &JobPresenter::textAppended, [this](const QString& text) {
            m_log += text;
            // Marks where text ends so that a later figure replaces only what came after it. For
            // example, after "Downloading... " a figure "0.3M" gives "Downloading... [0.3M]", and
            // a later "2.0M" turns it into "[2.0M]"; the text " Error!\n" then moves the mark past
            // the bracket, so that figure stays.
            m_tail = m_log.size();
        });
        QObject::connect(&presenter, &JobPresenter::figureChanged, [this](const QString& figure) {
            // left(m_tail) drops the previous bracket, so at most one live figure trails the log.
            m_log = m_log.left(m_tail) + QLatin1Char('[') + figure + QLatin1Char(']');
        });
        QObject::connect(&presenter, &JobPresenter::finished,
                         [this](const JobOutcome&, const QStringList& remarks) {
                             m_remarks = remarks;
                             // Counted so the test can require exactly one finish per sequence;
                             // the remarks keep only the last finish's list.
                             ++m_finished;
                         });
    }

    QString m_log;
    qsizetype m_tail = 0;
    QStringList m_remarks;
    int m_finished = 0;
};

// One parameterised sequence: its name (test name and printout), the refresh mode, the steps in
// order, the whole expected log and the remarks expected from the finish.
struct Case {
    const char* name;
    JobPresenter::Refresh refresh;
    std::vector<Step> steps;
    QString entry;
    QStringList remarks;
};

// gtest calls this to print a parameter, so a failing case shows only its name.
void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

// JobFigures is braced in declaration order: stage, bytes so far, then permille, which is 0 while
// downloading.
JobFigures Downloading(quint64 bytes)
{
    return {JobStage::Downloading, bytes, 0};
}

JobFigures Converting(quint64 bytes, int permille)
{
    return {JobStage::Converting, bytes, permille};
}

JobOutcome Ended(JobStage reached, JobError error, quint64 bytes, int permille, QString remark = {},
                 QString kept = {})
{
    JobOutcome outcome;
    outcome.reached = reached;
    // The next line calls Failed() to choose between reason and note, so reached and error are set
    // before the remark is placed.
    outcome.error = error;
    (outcome.Failed() ? outcome.reason : outcome.note) = std::move(remark);
    outcome.keptStream = std::move(kept);
    // Gives the same path the test passes to OnStageChanged for Converting; other outcomes carry
    // an empty path.
    outcome.outputPath = reached == JobStage::Converting ? kOutput : QString();
    outcome.bytes = bytes;
    outcome.permille = permille;
    return outcome;
}

// Adds a subtitles line; the case using it expects that line in the remarks after the note.
JobOutcome WithSubtitles(JobOutcome outcome, QString line)
{
    outcome.subtitles = std::move(line);
    return outcome;
}

class JobPresenterTest : public ::testing::TestWithParam<Case> {
protected:
    // Runs before each case builds its presenter.
    JobPresenterTest() { EnsureCoreApplication(); }
};

TEST_P(JobPresenterTest, Entry)
{
    const Case& c = GetParam();
    // Shared by reference with the presenter's figure source, so each step sets it before calling
    // in, and the presenter sees exactly the figures of that step.
    JobFigures now;
    JobPresenter presenter([&now] { return now; }, c.refresh);
    LogSink sink(presenter);
    for (const Step& step : c.steps) {
        if (const auto* stage = std::get_if<Stage>(&step)) {
            // Set before OnStageChanged, so a mode that shows figures as a stage begins reads this
            // stage's figures, e.g. [1.4M] for Downloading(1433600) on a terminal.
            now = stage->now;
            presenter.OnStageChanged(stage->stage,
                                     stage->stage == JobStage::Converting ? kOutput : QString());
        } else if (const auto* tick = std::get_if<Tick>(&step)) {
            now = tick->now;
            // Whether a tick writes anything depends on the case's refresh mode and on the stage
            // in now; only the last figure before the next text survives in the log.
            presenter.Tick();
        } else {
            // With live figures emptied, final figures come from the outcome: 5000000000 bytes
            // must still read [4882.8M], and a failed conversion at 365 permille reads [37%].
            now = {};
            presenter.OnFinished(std::get<Finish>(step).outcome);
            // Checked after every finish, so a figure from a tick or stage start never outlives
            // the job.
            EXPECT_FALSE(presenter.FigureLive()) << "no figure stays live";
        }
    }
    // The entry is compared whole, so stray text, a missing " Done" or an extra bracket from an
    // ignored stage all fail.
    EXPECT_EQ(sink.m_log, c.entry);
    EXPECT_EQ(sink.m_remarks, c.remarks);
    EXPECT_EQ(sink.m_finished, 1);
}

using R = JobPresenter::Refresh;
using S = JobStage;
using E = JobError;

// The generator turns each case's name into the test name, so names must stay valid gtest
// identifiers: no spaces, and each one unique.
INSTANTIATE_TEST_SUITE_P(
    Sequences, JobPresenterTest,
    ::testing::Values(
        Case{"Converted", R::OnTimer,
             {Stage{S::GettingInfo}, Stage{S::Downloading}, Tick{Downloading(3276800)},
              Stage{S::Converting, Converting(12700000, 0)}, Tick{Converting(12700000, 365)},
              Finish{Ended(S::Converting, E::None, 12700000, 1000)}},
             "Getting info... Done\nDownloading... [12.4M] Done\n"
             "Saving to '/home/me/Videos/My clip.avi'... [100%] Done\n",
             {}},
        Case{"ConvertedPastFourGibibytes", R::OnTimer,
             {Stage{S::GettingInfo}, Stage{S::Downloading}, Stage{S::Converting, Converting(5000000000, 0)},
              Finish{Ended(S::Converting, E::None, 5000000000, 995)}},
             "Getting info... Done\nDownloading... [4882.8M] Done\n"
             "Saving to '/home/me/Videos/My clip.avi'... [100%] Done\n",
             {}},
        Case{"ConvertedWithANote", R::OnTimer,
             {Stage{S::GettingInfo}, Stage{S::Downloading}, Stage{S::Converting, Converting(204800, 0)},
              Finish{Ended(S::Converting, E::None, 204800, 1000,
                           QStringLiteral("the stream ended early, kept what came before"))}},
             "Getting info... Done\nDownloading... [0.2M] Done\n"
             "Saving to '/home/me/Videos/My clip.avi'... [100%] Done\n",
             {QStringLiteral("the stream ended early, kept what came before")}},
        // The subtitles' line comes after the note.
        Case{"ConvertedWithANoteAndSubtitles", R::OnTimer,
             {Stage{S::GettingInfo}, Stage{S::Converting, Converting(0, 0)},
              Finish{WithSubtitles(Ended(S::Converting, E::None, 0, 1000, QStringLiteral("sound kept as MP3")),
                                   QStringLiteral("subtitles: en"))}},
             "Getting info... Done\n"
             "Saving to '/home/me/Videos/My clip.avi'... [100%] Done\n",
             {QStringLiteral("sound kept as MP3"), QStringLiteral("subtitles: en")}},
        Case{"Searched", R::OnTimer,
             {Stage{S::GettingInfo}, Stage{S::Searching}, Finish{Ended(S::Searching, E::None, 0, 0)}},
             "Getting info... Unsupported URL. Performing search... Done\n",
             {}},
        Case{"InternetErrorWhileExtracting", R::OnTimer,
             {Stage{S::GettingInfo},
              Finish{Ended(S::GettingInfo, E::Internet, 0, 0, QStringLiteral("could not connect"))}},
             "Getting info... Error!\n",
             {QStringLiteral("could not connect")}},
        // A download that fails shows its final size, as one that goes on does.
        Case{"ShortStream", R::OnTimer,
             {Stage{S::GettingInfo}, Stage{S::Downloading},
              Finish{Ended(S::Downloading, E::ShortStream, 11, 0,
                           QStringLiteral("the stream is shorter than 12 bytes"))}},
             "Getting info... Done\nDownloading... [0.0M] Error!\n",
             {QStringLiteral("the stream is shorter than 12 bytes")}},
        Case{"InternetErrorWhileDownloading", R::FinalOnly,
             {Stage{S::GettingInfo}, Stage{S::Downloading},
              Finish{Ended(S::Downloading, E::Internet, 307200, 0, QStringLiteral("the transfer was cut"))}},
             "Getting info... Done\nDownloading... [0.3M] Error!\n",
             {QStringLiteral("the transfer was cut")}},
        Case{"ConversionFailedStreamKept", R::OnTimer,
             {Stage{S::GettingInfo}, Stage{S::Downloading}, Stage{S::Converting, Converting(102400, 0)},
              Finish{Ended(S::Converting, E::Convert, 102400, 365, QStringLiteral("no video stream"),
                           QStringLiteral("/tmp/tjAb12Cd"))}},
             "Getting info... Done\nDownloading... [0.1M] Done\n"
             "Saving to '/home/me/Videos/My clip.avi'... [37%] Error!\n",
             {QStringLiteral("no video stream"),
              QStringLiteral("the downloaded stream is kept at '/tmp/tjAb12Cd'")}},
        // Nothing kept: no line about it.
        Case{"ConversionFailedNothingKept", R::OnTimer,
             {Stage{S::GettingInfo}, Stage{S::Downloading}, Stage{S::Converting},
              Finish{Ended(S::Converting, E::Convert, 0, 0)}},
             "Getting info... Done\nDownloading... [0.0M] Done\n"
             "Saving to '/home/me/Videos/My clip.avi'... [0%] Error!\n",
             {}},
        Case{"OtherErrorWithoutReason", R::OnTimer,
             {Stage{S::GettingInfo}, Finish{Ended(S::GettingInfo, E::Other, 0, 0)}},
             "Getting info... Error!\n",
             {}},
        Case{"UnknownStagesIgnored", R::OnTimer,
             {Stage{static_cast<S>(6)}, Stage{static_cast<S>(-1)}, Stage{S::GettingInfo}, Stage{S::Idle},
              Stage{S::Done}, Stage{S::Searching}, Finish{Ended(S::Searching, E::None, 0, 0)}},
             "Getting info... Unsupported URL. Performing search... Done\n",
             {}},
        // The tick shows the figure of the stage the job is in now, and
        // nothing between stages.
        Case{"TickFollowsTheJobsStage", R::OnTimer,
             {Stage{S::GettingInfo}, Stage{S::Downloading}, Tick{Downloading(0)}, Tick{Downloading(102399)},
              Tick{Downloading(1048576)}, Tick{{S::GettingInfo, 9999999, 0}}, Tick{Converting(1048576, 0)},
              Tick{Converting(0, 991)}, Tick{{S::Done, 0, 500}},
              Finish{Ended(S::Downloading, E::Internet, 2048000, 0)}},
             "Getting info... Done\nDownloading... [2.0M] Error!\n",
             {}},
        // A terminal shows the figure as soon as its stage begins.
        Case{"AtOnceOnATerminal", R::AtOnceAndOnTimer,
             {Stage{S::GettingInfo}, Stage{S::Downloading, Downloading(1433600)},
              Stage{S::Converting, Converting(1433600, 0)},
              Finish{Ended(S::Converting, E::None, 1433600, 1000)}},
             "Getting info... Done\nDownloading... [1.4M] Done\n"
             "Saving to '/home/me/Videos/My clip.avi'... [100%] Done\n",
             {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Every figure the sinks are told, in order: live ones carry the suffix, the
// final one does not; a pipe is told only the final one.
TEST(JobPresenterFigures, LiveFiguresCarryTheSuffixFinalOnesDoNot)
{
    EnsureCoreApplication();
    // Runs the same steps under both modes and compares what each one tells the sinks.
    for (const auto refresh : {R::AtOnceAndOnTimer, R::FinalOnly}) {
        // Set before the stage begins, so a mode that refreshes at once reads 1433600 bytes.
        JobFigures now = Downloading(1433600);
        JobPresenter presenter([&now] { return now; }, refresh);
        // The suffix gets the byte count and a second value it ignores; it returns " +" followed
        // by the bytes, which shows in which figures it was used.
        presenter.SetDownloadSuffix([](quint64 bytes, qint64) { return QStringLiteral(" +%1").arg(bytes); });
        QStringList figures;
        QObject::connect(&presenter, &JobPresenter::figureChanged,
                         [&figures](const QString& figure) { figures << figure; });
        // Under AtOnceAndOnTimer this emits the live "1.4M +1433600"; under FinalOnly it emits
        // nothing, and no figure is live.
        presenter.OnStageChanged(S::Downloading, {});
        EXPECT_EQ(presenter.FigureLive(), refresh != R::FinalOnly);
        // The final figure comes from the outcome's 2048000 bytes and reads "2.0M" with no suffix
        // in either mode.
        presenter.OnFinished(Ended(S::Downloading, E::Internet, 2048000, 0));
        const QStringList expected = refresh == R::FinalOnly
                                         ? QStringList{QStringLiteral("2.0M")}
                                         : QStringList{QStringLiteral("1.4M +1433600"), QStringLiteral("2.0M")};
        EXPECT_EQ(figures, expected);
    }
}

}  // namespace
