// The window's log is wired to the job through the presenter: the entry's
// texts in the normal colour, figures in white, the remarks under the entry,
// and the download button enabled all along.
#include "ui/DialogTest.h"
#include "ui/LogRuns.h"

#include <gtest/gtest.h>

namespace {

const QString kOutput = QStringLiteral("/home/me/Videos/My clip.avi");

TEST_F(DialogTest, EntryFiguresAndRemarksReachTheLog)
{
    const QColor normal = ActivityLog::kNormalText;
    const QColor white = ActivityLog::kWhiteText;
    const struct {
        const char* name;
        JobStage reached;
        JobOutcome outcome;
        std::vector<LogRun> runs;
    } cases[] = {
        {"failed download", JobStage::Downloading,
         {JobStage::Downloading, JobError::Internet, "the transfer was cut", {}, {}, {}, 3276800, 0, {}, {}},
         {{"Getting info... Done\nDownloading... ", normal, true, false},
          {"3.2M", white, true, false},
          {" Error!\nThe transfer was cut\n", normal, true, false}}},
        {"failed conversion", JobStage::Converting,
         {JobStage::Converting, JobError::Convert, "no video stream", {}, "/tmp/tjAb12Cd", kOutput, 0, 1, {}, {}},
         {{"Getting info... Done\nDownloading... ", normal, true, false},
          {"0.0M", white, true, false},
          {" Done\nSaving to '" + kOutput + "'... ", normal, true, false},
          {"1%", white, true, false},
          {" Error!\nNo video stream\nThe downloaded stream is kept at '/tmp/tjAb12Cd'\n", normal, true,
           false}}},
    };
    for (const auto& c : cases) {
        OpenDialog();
        DownloadJob& job = Job();
        emit job.stageChanged(JobStage::GettingInfo, {});
        emit job.stageChanged(JobStage::Downloading, {});
        if (c.reached == JobStage::Converting)
            emit job.stageChanged(JobStage::Converting, kOutput);
        // Another address may be queued at any time.
        EXPECT_TRUE(DownloadButton(*dlg).isEnabled()) << c.name;
        emit job.finished(c.outcome);
        EXPECT_TRUE(DownloadButton(*dlg).isEnabled()) << c.name;
        EXPECT_EQ(LogRunsFrom(*Log(*dlg).document(), kBanner.size()), c.runs) << c.name;
        EXPECT_TRUE(dlg->NewsDue()) << c.name;
    }
}

}  // namespace
