/*
 * Checks the text pieces that make up a job's status entry. DownloadFigure turns a byte count into
 * megabytes by truncating to tenths of 1,024,000 bytes. ConvertFigure turns a progress count in
 * thousandths into a whole percent, rounding up. StatusText gives each stage's words, and the
 * figures are placed between them in job order.
 */
#include "download/JobStatus.h"
#include "download/StatusText.h"

#include <gtest/gtest.h>

namespace {

TEST(StatusTextTest, DownloadFigureCountsTenthsOf1024000Bytes)
{
    // Each figure is bytes / 102400 tenths, cut down and not rounded. For example, 12697600 /
    // 102400 = 124, which gives "12.4M", and 102399 is short of one tenth, so it gives "0.0M". The
    // 64-bit case 5000000000 / 102400 = 48828 tenths checks that sizes past 32 bits come out
    // right.
    const std::pair<quint64, const char*> cases[] = {
        {0, "0.0M"},          {102399, "0.0M"},      {102400, "0.1M"},
        {1048576, "1.0M"},    {3276800, "3.2M"},     {12697600, "12.4M"},
        // Past 2 GiB the figure keeps growing instead of wrapping.
        {5000000000ull, "4882.8M"},
    };
    for (const auto& [bytes, figure] : cases)
        EXPECT_EQ(DownloadFigure(bytes), QLatin1String(figure)) << bytes;
}

TEST(StatusTextTest, ConvertFigureRoundsUpToWholePercent)
{
    // Progress is counted in thousandths and rounded up to the next whole percent. So 11 (1.1%)
    // gives 2%, 991 gives 100%, and only 0 stays at 0%.
    const std::pair<int, const char*> cases[] = {
        {0, "0%"}, {1, "1%"}, {10, "1%"}, {11, "2%"}, {991, "100%"}, {995, "100%"}, {1000, "100%"},
    };
    for (const auto& [progress, figure] : cases)
        EXPECT_EQ(ConvertFigure(progress), QLatin1String(figure)) << progress;
}

TEST(StatusTextTest, SuccessfulJobReadsAsOneEntry)
{
    const QString path = QStringLiteral("/out/My video.avi");
    // The stage texts and figures are joined in the order a job reaches them. The whole must equal
    // three finished lines exactly, so each stage must close the line before it and Idle must add
    // nothing after the last one.
    const QString entry = StatusText(JobStage::GettingInfo, JobError::None, path) +
                          StatusText(JobStage::Downloading, JobError::None, path) + DownloadFigure(12697600) +
                          StatusText(JobStage::Converting, JobError::None, path) + ConvertFigure(1000) +
                          StatusText(JobStage::Done, JobError::None, path) + StatusText(JobStage::Idle, JobError::None, path);
    EXPECT_EQ(entry, QStringLiteral("Getting info... Done\nDownloading... 12.4M Done\n"
                                    "Saving to '/out/My video.avi'... 100% Done\n"));
}

TEST(StatusTextTest, FailuresAndSearch)
{
    EXPECT_EQ(StatusText(JobStage::Done, JobError::Internet, {}), QStringLiteral(" Error!\n"));
    // An error value outside the named ones still reads as a failure.
    EXPECT_EQ(StatusText(JobStage::Done, static_cast<JobError>(7), {}), QStringLiteral(" Error!\n"));
    EXPECT_EQ(StatusText(JobStage::Searching, JobError::None, {}),
              QStringLiteral(" Unsupported URL. Performing search..."));
    // A stage value outside the named ones gives an empty text.
    EXPECT_EQ(StatusText(static_cast<JobStage>(6), JobError::None, {}), QString());
}

}  // namespace
