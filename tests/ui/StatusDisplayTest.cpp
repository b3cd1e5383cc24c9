// What the log shows for each message sequence of a job, and when the
// download button comes back.
#include "ui/DialogTest.h"
#include "ui/LogRuns.h"

#include <gtest/gtest.h>

namespace {

using Messages = std::vector<std::pair<int, int>>;

struct StatusCase {
    const char* name;
    Messages messages;  // without the closing STATUS_IDLE
    quint64 downloaded;
    int progress;
    QString outcomeText;
    QString tempPath;
    QString entry;
};

void PrintTo(const StatusCase& statusCase, std::ostream* out)
{
    *out << statusCase.name;
}

const QString kOutput = QStringLiteral("/home/me/Videos/My clip.avi");

class StatusDisplayTest : public DialogTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(StatusDisplayTest, EntryAndButton)
{
    const StatusCase& c = GetParam();
    dlg->m_downloader.m_folder = kOutput;
    dlg->m_downloader.m_downloaded = c.downloaded;
    dlg->m_downloader.m_progress = c.progress;
    dlg->m_downloader.m_outcomeText = c.outcomeText;
    dlg->m_downloader.m_tempPath = c.tempPath;
    // As the press of the button leaves it.
    dlg->m_btnDownload.setEnabled(false);

    for (const auto& [status, error] : c.messages) {
        Post(status, error);
        EXPECT_FALSE(dlg->m_btnDownload.isEnabled()) << "after " << status;
    }
    EXPECT_EQ(dlg->m_progressTimer, 0) << "no figure stays live";
    Post(STATUS_IDLE, 0);
    EXPECT_TRUE(dlg->m_btnDownload.isEnabled());
    EXPECT_EQ(Entry(), c.entry);
    EXPECT_TRUE(dlg->m_newsPending);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, StatusDisplayTest,
    ::testing::Values(
        StatusCase{"Converted",
                   {{1, 0}, {2, 0}, {3, 0}, {5, 0}},
                   12700000, 1000, {}, {},
                   "Getting info... Done\nDownloading... 12.4M Done\n"
                   "Saving to '/home/me/Videos/My clip.avi'... 100% Done\n"},
        StatusCase{"ConvertedPastFourGibibytes",
                   {{1, 0}, {2, 0}, {3, 0}, {5, 0}},
                   5000000000, 995, {}, {},
                   "Getting info... Done\nDownloading... 4882.8M Done\n"
                   "Saving to '/home/me/Videos/My clip.avi'... 100% Done\n"},
        StatusCase{"ConvertedWithANote",
                   {{1, 0}, {2, 0}, {3, 0}, {5, 0}},
                   204800, 1000, "the stream ended early, kept what came before", {},
                   "Getting info... Done\nDownloading... 0.2M Done\n"
                   "Saving to '/home/me/Videos/My clip.avi'... 100% Done\n"
                   "The stream ended early, kept what came before\n"},
        StatusCase{"Searched",
                   {{1, 0}, {4, 0}, {5, 0}},
                   0, 0, {}, {},
                   "Getting info... Unsupported URL. Performing search... Done\n"},
        StatusCase{"InternetErrorWhileExtracting",
                   {{1, 0}, {5, JOB_ERROR_INTERNET}},
                   0, 0, "could not connect to the server", {},
                   "Getting info... Error!\nCould not connect to the server\n"},
        StatusCase{"ShortStream",
                   {{1, 0}, {2, 0}, {5, JOB_ERROR_SHORT_STREAM}},
                   11, 0, "the stream is shorter than 12 bytes", {},
                   "Getting info... Done\nDownloading...  Error!\n"
                   "The stream is shorter than 12 bytes\n"},
        StatusCase{"InternetErrorWhileDownloading",
                   {{1, 0}, {2, 0}, {5, JOB_ERROR_INTERNET}},
                   307200, 0, "the transfer was cut", {},
                   "Getting info... Done\nDownloading...  Error!\nThe transfer was cut\n"},
        StatusCase{"ConversionFailedStreamKept",
                   {{1, 0}, {2, 0}, {3, 0}, {5, JOB_ERROR_CONVERT}},
                   102400, 365, "no video stream in the input", "/tmp/tjAb12Cd",
                   "Getting info... Done\nDownloading... 0.1M Done\n"
                   "Saving to '/home/me/Videos/My clip.avi'... 37% Error!\n"
                   "No video stream in the input\n"
                   "The downloaded stream is kept at '/tmp/tjAb12Cd'\n"},
        StatusCase{"OtherErrorWithoutReason",
                   {{1, 0}, {5, JOB_ERROR_OTHER}},
                   0, 0, {}, {},
                   "Getting info... Error!\n"},
        StatusCase{"UnknownCodesIgnored",
                   {{6, 0}, {-1, 0}, {1, 0}, {1124, 3}, {4, 0}, {7, 1}, {5, 0}},
                   0, 0, {}, {},
                   "Getting info... Unsupported URL. Performing search... Done\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The live figures stand in white; the texts around them in the normal colour.
TEST_F(DialogTest, FiguresAreWhiteBetweenNormalTexts)
{
    dlg->m_downloader.m_folder = kOutput;
    dlg->m_downloader.m_downloaded = 3276800;
    dlg->m_downloader.m_progress = 1;
    for (const auto& [status, error] : Messages{{1, 0}, {2, 0}, {3, 0}, {5, 0}})
        Post(status, error);

    const QColor normal = CRichEditCtrlTB::kNormalText;
    const QColor white = CRichEditCtrlTB::kWhiteText;
    EXPECT_EQ(LogRunsFrom(*dlg->m_log.document(), kBanner.size()),
              (std::vector<LogRun>{
                  {"Getting info... Done\nDownloading... ", normal, true, false},
                  {"3.2M", white, true, false},
                  {" Done\nSaving to '" + kOutput + "'... ", normal, true, false},
                  {"1%", white, true, false},
                  {" Done\n", normal, true, false}}));
}

// The timer shows the figure of the phase the job is in, and nothing between phases.
TEST_F(DialogTest, ProgressTickShowsTheFigureOfTheJobsPhase)
{
    Post(1, 0);
    Post(2, 0);
    EXPECT_NE(dlg->m_progressTimer, 0);
    const struct {
        int status;
        quint64 downloaded;
        int progress;
        const char* tail;
    } ticks[] = {
        {STATUS_DOWNLOADING, 0, 0, "0.0M"},         {STATUS_DOWNLOADING, 102399, 0, "0.0M"},
        {STATUS_DOWNLOADING, 1048576, 0, "1.0M"},   {STATUS_GETTING_INFO, 9999999, 0, "1.0M"},
        {STATUS_CONVERTING, 1048576, 0, "0%"},      {STATUS_CONVERTING, 0, 991, "100%"},
        {STATUS_DONE, 0, 500, "100%"},
    };
    for (const auto& tick : ticks) {
        dlg->m_downloader.m_status = tick.status;
        dlg->m_downloader.m_downloaded = tick.downloaded;
        dlg->m_downloader.m_progress = tick.progress;
        dlg->OnTimer(CtambleDlg::TIMER_PROGRESS);
        EXPECT_EQ(Entry(), QStringLiteral("Getting info... Done\nDownloading... ") + tick.tail)
            << tick.status << " " << tick.downloaded << " " << tick.progress;
    }
    dlg->m_downloader.m_status = STATUS_IDLE;
}

}  // namespace
