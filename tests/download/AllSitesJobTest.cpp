// The whole job for each site extractor over real HTTP: the loopback server
// stands in for the sites and the program reaches it as its proxy.

#include "download/DownloadJob.h"
#include "resolve/SearchUrl.h"
#include "support/FlvFiles.h"
#include "support/SitePages.h"
#include "support/JobTest.h"
#include "support/SiteServer.h"
#include "support/StatusRecorder.h"
#include "support/TempDirEnvironment.h"

#include <gtest/gtest.h>

#include <ostream>

#include <QByteArray>
#include <QDir>
#include <QMutex>
#include <QStringList>
#include <QTemporaryDir>

#include <string>
#include <vector>

namespace {

class AllSitesJobTest : public JobTest {};

struct SiteCase {
    const char* name;
    QString typed;
    std::string pageUrl;
    std::string page;
    std::string streamUrl;
    QString aviName;
};

// Failure messages name the case, not its bytes.
void PrintTo(const SiteCase& c, std::ostream* os)
{
    *os << c.name;
}

class AllSitesConvertTest : public AllSitesJobTest, public ::testing::WithParamInterface<SiteCase> {};

TEST_P(AllSitesConvertTest, DownloadsAndConvertsTheStream)
{
    const SiteCase& site = GetParam();
    // The page is served only at pageUrl, which can differ from what is typed (another host or
    // query string), so the case fails unless the job rewrites the typed address to exactly this
    // one.
    server.Serve(site.pageUrl, site.page);
    // A generated FLV stands behind the stream address, so the converter gets real input and the
    // job can reach its last stage.
    server.ServeFile(site.streamUrl, MakeFlv(fixtures.filePath("in.flv"), FlvParams{}));

    // The full status sequence, in order; a job that skips or repeats a step fails here.
    EXPECT_EQ(RunJob(site.typed), (Messages{{1, 0}, {2, 0}, {3, 0}, {5, 0}, {0, 0}}));

    // The expected names show how titles become file names: a colon is dropped, and each site's
    // prefix and spacing are kept exactly as written in the case.
    EXPECT_EQ(OutputFiles(), QStringList{site.aviName});
    // The server saw exactly two requests, the page and then the stream; an extra or repeated
    // fetch fails the case.
    EXPECT_EQ(server.Targets(), (std::vector<std::string>{site.pageUrl, site.streamUrl}));
    // A successful conversion leaves no temporary stream behind.
    EXPECT_TRUE(TempFiles().isEmpty());
    EXPECT_TRUE(opened.isEmpty());
}

// Tests are named after each case's name field, so a failure reads as the site and not as an
// index.
INSTANTIATE_TEST_SUITE_P(
    Sites, AllSitesConvertTest,
    ::testing::Values(
        SiteCase{"GoogleVideo",
                 QStringLiteral("http://video.google.com/videoplay?hl=en&docid=-8113417128395566788"),
                 "http://video.google.com/videoplay?docid=-8113417128395566788",
                 GoogleVideoPage("Cats: the movie!", "http%3A%2F%2Fvp.video.google.com%2Fvideodownload"
                                                     "%3Fversion%3D0%26secureurl%3DuAAA%26sigh%3Dxyz"),
                 "http://vp.video.google.com/videodownload?version=0&secureurl=uAAA&sigh=xyz",
                 QStringLiteral("GoogleVideo - Cats the movie!.avi")},
        SiteCase{"MetaCafe", QStringLiteral("http://www.metacafe.com/watch/1234567/funny_cats/?autoplay=yes"),
                 "http://www.metacafe.com/watch/1234567/funny_cats/?autoplay=yes",
                 MetaCafePage("Funny cats", "itemID=1234567&mediaURL=http%3A%2F%2Fv.mccont.com%2F"
                                            "ItemFiles%2F1234567.flv%3Fe%3D1&autoPlay=yes"),
                 "http://v.mccont.com/ItemFiles/1234567.flv?e=1", QStringLiteral("MetaCafe  - Funny cats.avi")},
        SiteCase{"YouPorn", QStringLiteral("http://youporn.com/watch/12345/hot-title/"),
                 "http://www.youporn.com/watch/12345?user_choice=Enter",
                 YouPornPage("Hot title", "http://download.youporn.com/download/12345/flv/12345_hot.flv?xml=1"),
                 "http://download.youporn.com/download/12345/flv/12345_hot.flv?xml=1",
                 QStringLiteral("Hot title.avi")},
        SiteCase{"PornoTube", QStringLiteral("http://www.pornotube.com/media.php?v=2&m=1234567"),
                 PornoTubePlayerUrl("1234567"), PornoTubeAnswer("Hot clip", "U1", "M1"),
                 "http://video.pornotube.com/U1/M1.flv", QStringLiteral("PornoTube - Hot clip.avi")}),
    [](const auto& info) { return std::string(info.param.name); });

// A site case whose page lacks the player data: only the typed address, the address actually
// fetched and the page served there.
struct MarkerlessCase {
    const char* name;
    QString typed;
    std::string pageUrl;
    std::string page;
};

// Failure messages name the case, not its bytes.
void PrintTo(const MarkerlessCase& c, std::ostream* os)
{
    *os << c.name;
}

class AllSitesSearchTest : public AllSitesJobTest,
                           public ::testing::WithParamInterface<MarkerlessCase> {};

TEST_P(AllSitesSearchTest, PageWithoutThePlayerFallsThroughToTheSearch)
{
    const MarkerlessCase& site = GetParam();
    // No stream is served: the job must give up after the page alone.
    server.Serve(site.pageUrl, site.page);

    // Compared with a converting run, 4 stands where 2 and 3 would be, and the job still ends
    // without an error code.
    EXPECT_EQ(RunJob(site.typed), (Messages{{1, 0}, {4, 0}, {5, 0}, {0, 0}}));

    // Exactly one address is opened: the search built from the test search host and the text as
    // typed, not the rewritten page address.
    EXPECT_EQ(opened, QStringList{SearchUrl(QStringLiteral("http://www.tamble.example"), site.typed)});
    // Only the page is fetched; nothing taken from the markerless page is requested.
    EXPECT_EQ(server.Targets(), std::vector<std::string>{site.pageUrl});
    EXPECT_TRUE(OutputFiles().isEmpty());
    EXPECT_TRUE(TempFiles().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Sites, AllSitesSearchTest,
    ::testing::Values(
        MarkerlessCase{"GoogleVideo", QStringLiteral("http://video.google.com/videoplay?docid=123456"),
                       "http://video.google.com/videoplay?docid=123456",
                       "<html><title>Gone</title><p>This video is no longer available.</p></html>"},
        MarkerlessCase{"MetaCafe", QStringLiteral("http://www.metacafe.com/watch/1234567/funny_cats/"),
                       "http://www.metacafe.com/watch/1234567/funny_cats/",
                       "<html><title>Gone</title><embed flashVars=\"mediaURL=http%3A%2F%2Fv\"></html>"},
        MarkerlessCase{"YouPorn", QStringLiteral("http://www.youporn.com/watch/12345/"),
                       "http://www.youporn.com/watch/12345?user_choice=Enter",
                       "<html><title>Are you 18?</title><form><input name=\"user_choice\"></form></html>"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AllSitesJobTest, TrailingPercentInTheMetaCafeMediaAddressEndsTheJob)
{
    const char watch[] = "http://www.metacafe.com/watch/1234567/funny_cats/";
    // The media address ends in a bare percent sign, an escape with no hex digits after it.
    server.Serve(watch, MetaCafePage("Funny cats", "mediaURL=http%3A%2F%2Fv.mccont.com%2Fa.flv%"));

    // The broken escape ends the job with JobError::Other right after the page, before any
    // download step and without falling through to the search.
    EXPECT_EQ(RunJob(QString::fromLatin1(watch)), (Messages{{1, 0}, {5, Code(JobError::Other)}, {0, 0}}));

    // Nothing is requested from the unreadable media address.
    EXPECT_EQ(server.Targets(), std::vector<std::string>{watch});
    // The outcome carries a remark so the user sees why the job ended.
    EXPECT_FALSE(job.Outcome().Remark().isEmpty());
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(OutputFiles().isEmpty());
    EXPECT_TRUE(TempFiles().isEmpty());
}

}  // namespace
