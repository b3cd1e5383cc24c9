// The news lines in the log: which keys, which kinds, when.
#include "ui/DialogTest.h"
#include "ui/LogRuns.h"

#include <gtest/gtest.h>

namespace {

// One answer from the news service and the runs it must leave in the log after the banner.
struct NewsCase {
    const char* name;
    const char* answer;
    std::vector<LogRun> runs;
};

// Lets gtest name a failing case by its name instead of dumping the whole struct.
void PrintTo(const NewsCase& newsCase, std::ostream* out)
{
    *out << newsCase.name;
}

const QColor kNewsNormal = ActivityLog::kNormalText;

class NewsDisplayTest : public DialogTest, public ::testing::WithParamInterface<NewsCase> {};

TEST_P(NewsDisplayTest, LinesInKeyOrder)
{
    // The answer is fed straight in, without a server; runs are compared from the banner's end, so
    // only news lines count.
    News().TakeAnswer(QString::fromLatin1(GetParam().answer));

    EXPECT_EQ(LogRunsFrom(*Log(*dlg).document(), kBanner.size()), GetParam().runs);
    EXPECT_FALSE(dlg->NewsDue());
    // characterCount includes the final paragraph separator, so minus 1 is the document's end,
    // where the tail must start after the news.
    EXPECT_EQ(Log(*dlg).TailStart(), Log(*dlg).document()->characterCount() - 1);
}

// The cases show T values come out bold and L values as links, l40 is ignored, other kinds, empty
// values and a bare kind letter are skipped, keys are sorted, and an answer without an object adds
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Answers, NewsDisplayTest,
    ::testing::Values(
        NewsCase{"TextThenLink",
                 R"(jsInfo({"l00": "THello\n", "l01": "Lhttp://www.tamble.example/n\n"}))",
                 {{"Hello\n", kNewsNormal, true, false},
                  {"http://www.tamble.example/n\n", kNewsNormal, false, true}}},
        NewsCase{"OnlyFortyKeys", R"(jsInfo {"l40": "Tforty\n", "l05": "Tfive\n"})",
                 {{"five\n", kNewsNormal, true, false}}},
        NewsCase{"OtherKindsAndEmptyValuesSkipped",
                 R"(jsInfo {"l00": "Xnope\n", "l01": "", "l02": "T", "l03": "Tstill here\n"})",
                 {{"still here\n", kNewsNormal, true, false}}},
        NewsCase{"KeysInAnyOrder", R"(jsInfo {"l02": "Tc", "l00": "Ta", "l01": "Tb"})",
                 {{"abc", kNewsNormal, true, false}}},
        NewsCase{"NoObject", R"(jsInfo but no object)", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Nothing is shown before the checker has its answer, and the lines stay due.
TEST_F(DialogTest, NoNewsBeforeTheAnswer)
{
    // Without an answer ShowNews writes nothing and the news stays due for later.
    dlg->ShowNews();
    EXPECT_EQ(Entry(), "");
    EXPECT_TRUE(dlg->NewsDue());
}

}  // namespace

namespace {

// The real checker, started by the window: asks once it is on screen, and
// its lines reach the log as soon as they arrive.
TEST_F(DialogTest, ShownWindowAsksTheServiceAndShowsItsNews)
{
    // The fake server answers the check address; no request may arrive before the window is shown.
    server.Serve("http://www.tamble.example/check?v=100",
                 R"(var jsInfo = {"l00": "TFresh news\n"};)", "text/javascript");
    EXPECT_TRUE(server.Requests().empty());

    ShowDialog();
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return Log(*dlg).toPlainText().endsWith(QStringLiteral("Fresh news\n")); }, 20000))
        << Log(*dlg).toPlainText().toStdString();
    const std::vector<SiteServer::Seen> requests = server.Requests();
    // Exactly one request, carrying the program's name as its user agent.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "http://www.tamble.example/check?v=100");
    EXPECT_EQ(requests[0].userAgent, "Tamble Downloader 1.0");
    EXPECT_EQ(Log(*dlg).toPlainText(), kBanner + QStringLiteral("Fresh news\n"));
}

}  // namespace
