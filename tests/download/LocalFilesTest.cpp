// The user's own files: converted where they are and never written, moved,
// renamed or removed, however the job ends; and opened only when the user
// named them, never because a server or a page pointed there.

#include "download/DownloadJob.h"
#include "support/JobTest.h"
#include "support/MediaFiles.h"
#include "support/SitePages.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>

namespace {

class LocalFileTest : public JobTest {
protected:
    // The inputs' folder as it stands: names and every file's state.
    std::vector<std::pair<QString, FileState>> Inputs() const
    {
        std::vector<std::pair<QString, FileState>> states;
        const QDir dir(fixtures.path());
        // Hidden files count too, so a dot file written beside the input would show. entryList
        // sorts by name by default, so equal folders give equal vectors.
        for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden))
            states.emplace_back(name, StateOf(dir.filePath(name)));
        return states;
    }
};

// The second input has an .mp4 name but plain text, so its run fails in conversion after the first
// run succeeded in the same folder.
TEST_F(LocalFileTest, InputIsUntouchedAfterSuccessAndFailure)
{
    const QString clip = MakeClip(fixtures.filePath("clip.mp4"));
    const QString notes = WriteFixture(fixtures.filePath("notes.mp4"), "not a video, only a few words\n");
    const auto before = Inputs();

    EXPECT_EQ(RunJob(clip), (Messages{{1, 0}, {3, 0}, {5, 0}, {0, 0}})) << job.Outcome().Remark().toStdString();
    EXPECT_EQ(OutputFiles(), QStringList{"clip.avi"});
    EXPECT_EQ(Inputs(), before) << "after success";

    EXPECT_EQ(RunJob(notes), (Messages{{1, 0}, {3, 0}, {5, Code(JobError::Convert)}, {0, 0}}));
    EXPECT_EQ(job.Outcome().Remark(), "not a video file");
    EXPECT_EQ(Inputs(), before) << "after a failed conversion";
    // The failed run leaves the first run's AVI as it was and adds nothing to output or temp.
    EXPECT_EQ(OutputFiles(), QStringList{"clip.avi"});
    EXPECT_TRUE(TempFiles().isEmpty());
    EXPECT_TRUE(job.Outcome().keptStream.isEmpty()) << "the user's own file is never kept as a stream";
}

// There are three spellings of one AVI: its path, its file: address and a symbolic link. Each of
// them would convert to a name that is, or resolves to, an input.
TEST_F(LocalFileTest, AviIsNeverWrittenOverItsOwnInput)
{
    // An AVI converted in its own folder would take its own name.
    const QString clip = MakeClip(fixtures.filePath("clip.avi"));
    const QString link = fixtures.filePath("link.avi");
    ASSERT_TRUE(QFile::link(clip, link));
    const auto before = Inputs();

    for (const QString& input : {clip, QString("file://" + clip), link}) {
        // The output folder is the fixtures folder, which is what makes the names collide.
        job.Start({input, fixtures.path()});
        ASSERT_TRUE(recorder.WaitForIdle());
        job.Wait();
        EXPECT_TRUE(job.Outcome().Remark().contains("would replace its own input")) << job.Outcome().Remark().toStdString();
        EXPECT_EQ(Inputs(), before) << input.toStdString();
    }
    // All three runs append to one recorder, so only the final message is checked.
    EXPECT_EQ(recorder.Messages().back(), (StatusRecorder::Message{0, 0}));
}

TEST_F(LocalFileTest, InputIsUntouchedWhenTheJobStopsMidConversion)
{
    // Long enough that the conversion is still running when it is stopped.
    const QString clip = MakeClip(fixtures.filePath("long.mkv"), ClipParams{640, 360, 20, 25});
    const auto before = Inputs();

    // Stopped from outside, then with the job destroyed under it.
    for (const bool destroy : {false, true}) {
        // This is a job of its own, not the fixture's, so reset can destroy it while it converts.
        auto doomed = std::make_unique<DownloadJob>();
        doomed->Start({clip, output.path()});
        // Until it is well into the conversion, or (a fault) has saved the AVI.
        ASSERT_TRUE(WaitUntil([&] {
            return (doomed->Stage() == JobStage::Converting && doomed->Progress() > 0) ||
                   OutputFiles().contains("long.avi");
        }));
        ASSERT_EQ(doomed->Stage(), JobStage::Converting) << "ended before it was stopped: " << doomed->Outcome().Remark().toStdString();
        if (!destroy) {
            doomed->Abort();
            doomed->Wait();
            EXPECT_TRUE(doomed->Outcome().Stopped()) << doomed->Outcome().Remark().toStdString();
        }
        // In the destroy pass this is the job's only stop, so its destructor alone must end the
        // conversion and remove what it wrote.
        doomed.reset();
        EXPECT_EQ(Inputs(), before) << (destroy ? "destroyed" : "aborted");
        EXPECT_TRUE(OutputFiles().isEmpty());
        EXPECT_TRUE(TempFiles().isEmpty());
    }
}

// --- what servers and pages cannot make the job open ---------------------------

struct PointerCase {
    const char* name;
    QString typed;
    // Serves what points at the file; given the file's file: address.
    std::function<void(SiteServer&, const std::string& fileAddress)> serve;
    // messages is the expected status sequence. searched says whether the run ends in the search,
    // seen as one entry in opened.
    Messages messages;
    bool searched;
};

// gtest prints each parameter by its name instead of the struct's bytes.
void PrintTo(const PointerCase& c, std::ostream* os)
{
    *os << c.name;
}

class PointerTest : public LocalFileTest, public ::testing::WithParamInterface<PointerCase> {};

TEST_P(PointerTest, NeverReachesALocalFile)
{
    const PointerCase& c = GetParam();
    const QString clip = MakeClip(fixtures.filePath("clip.mp4"));
    const auto before = Inputs();
    // Each case receives the clip's absolute file: address, which is known only once the clip is
    // made.
    c.serve(server, "file://" + clip.toStdString());

    EXPECT_EQ(RunJob(c.typed), c.messages) << job.Outcome().Remark().toStdString();
    EXPECT_EQ(opened.size(), c.searched ? 1 : 0);
    EXPECT_TRUE(OutputFiles().isEmpty());
    EXPECT_TRUE(TempFiles().isEmpty());
    EXPECT_EQ(Inputs(), before);
}

void RedirectTo(SiteServer& server, const std::string& from, const std::string& to)
{
    // to is copied into the handler, which runs after RedirectTo returns. Every request for from
    // is redirected there.
    server.ServeHandler(from, [to](const auto&, httplib::Response& response) { response.set_redirect(to); });
}

// The last argument names each instance after its case, so the names must stay unique identifiers.
INSTANTIATE_TEST_SUITE_P(
    Pointers, PointerTest,
    ::testing::Values(
        PointerCase{"DirectLinkRedirected", "http://media.example.org/v/clip.mp4",
                    [](SiteServer& server, const std::string& file) {
                        RedirectTo(server, "http://media.example.org/v/clip.mp4", file);
                    },
                    Messages{{1, 0}, {2, 0}, {5, Code(JobError::Internet)}, {0, 0}}, false},
        PointerCase{"ProbedLinkRedirected", "http://cdn.example.org/stream?id=5",
                    [](SiteServer& server, const std::string& file) {
                        // This address has no video extension, so it is not a direct link. After
                        // its redirect to the file, the run ends with no error code and in the
                        // search.
                        RedirectTo(server, "http://cdn.example.org/stream?id=5", file);
                    },
                    Messages{{1, 0}, {4, 0}, {5, 0}, {0, 0}}, true},
        PointerCase{"SitePageGivesAFileAddress",
                    "http://video.google.com/videoplay?docid=-8113417128395566788",
                    [](SiteServer& server, const std::string& file) {
                        // The file address is percent-encoded into the site page, and the run ends
                        // in the same Internet error as a direct redirect.
                        server.Serve("http://video.google.com/videoplay?docid=-8113417128395566788",
                                     GoogleVideoPage("Clip", QUrl::toPercentEncoding(
                                                                 QString::fromStdString(file))
                                                                 .toStdString()));
                    },
                    Messages{{1, 0}, {2, 0}, {5, Code(JobError::Internet)}, {0, 0}}, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
