// Every form an input takes besides a site's page, each run as a whole job:
// links to media files over the loopback server, links that only their
// answer explains, and files on this computer.

#include "download/DownloadJob.h"
#include "support/JobTest.h"
#include "support/MediaFiles.h"
#include "support/FlvFiles.h"
#include "support/MediaProbe.h"
#include "support/SitePages.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <functional>
#include <string>

namespace {

// A file on this computer is not downloaded.
const Messages kLocalConverted{{1, 0}, {3, 0}, {5, 0}, {0, 0}};
const Messages kRefusedFile{{1, 0}, {5, Code(JobError::Other)}, {0, 0}};

// The small inputs of one test.
struct Inputs {
    QTemporaryDir dir;
    QString Path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
};

struct FormCase {
    const char* name;
    // What the user typed; "{in}" stands for the inputs' folder.
    QString typed;
    std::function<void(SiteServer&, const Inputs&)> serve;
    Messages messages;
    // The one AVI expected, or empty for none.
    QString avi;
    // Part of the job's reason or note; empty: none expected.
    QString reason;
    bool searched = false;
    // Requests that reached the server.
    std::size_t requests = 0;
};

httplib::Headers Disposition(const std::string& value)
{
    return {{"Content-Disposition", value}};
}

void ServeNothing(SiteServer&, const Inputs&) {}

std::vector<FormCase> FormCases()
{
    return {

        // --- links to media files ---------------------------------------------
        FormCase{"DirectLinkWithQuery", "http://media.example.org/v/Holiday%20clip.mp4?token=abc",
                 [](SiteServer& server, const Inputs& in) {
                     server.ServeFile("http://media.example.org/v/Holiday%20clip.mp4?token=abc",
                                      in.Path("clip.mp4"), "video/mp4");
                 },
                 kConvertedRun, "Holiday clip.avi", {}, false, 1},
        // The extension alone decides: the server's type does not matter.
        FormCase{"UppercaseExtension", "http://media.example.org/v/CLIP.MKV",
                 [](SiteServer& server, const Inputs& in) {
                     server.ServeFile("http://media.example.org/v/CLIP.MKV", in.Path("clip.mkv"),
                                      "text/plain");
                 },
                 kConvertedRun, "CLIP.avi", {}, false, 1},
        FormCase{"EscapedName",
                 "http://media.example.org/v/Caf%C3%A9%20%E2%80%9Cnight%E2%80%9D%3A%20take%201.avi#t=5",
                 [](SiteServer& server, const Inputs& in) {
                     server.ServeFile(
                         "http://media.example.org/v/Caf%C3%A9%20%E2%80%9Cnight%E2%80%9D%3A%20take%201.avi",
                         in.Path("clip.avi"), "video/x-msvideo");
                 },
                 kConvertedRun, "Café night take 1.avi", {}, false, 1},
        FormCase{"DirectLinkAnsweredWithAnError", "http://media.example.org/v/gone.mp4",
                 ServeNothing,
                 Messages{{1, 0}, {2, 0}, {5, Code(JobError::Internet)}, {0, 0}}, {},
                 "the server answered 404 Not Found for the video stream", false, 1},
        FormCase{"HtmlUnderAVideoName", "http://media.example.org/v/clip.mp4",
                 [](SiteServer& server, const Inputs&) {
                     server.Serve("http://media.example.org/v/clip.mp4",
                                  "<html><head><title>Sign in</title></head><body>Sign in to watch "
                                  "this video.</body></html>");
                 },
                 Messages{{1, 0}, {2, 0}, {3, 0}, {5, Code(JobError::Convert)}, {0, 0}}, {},
                 "not a video file", false, 1},

        // --- links that only their answer explains -----------------------------
        FormCase{"NoExtensionVideoAnswer", "http://cdn.example.org/stream?id=5",
                 [](SiteServer& server, const Inputs& in) {
                     server.ServeFile("http://cdn.example.org/stream?id=5", in.Path("clip.mp4"),
                                      "video/mp4");
                 },
                 kConvertedRun, "stream.avi", {}, false, 1},
        FormCase{"UntypedAnswerWithAMediaSignature", "http://cdn.example.org/get/12345",
                 [](SiteServer& server, const Inputs& in) {
                     server.ServeFile("http://cdn.example.org/get/12345", in.Path("clip.mkv"),
                                      "application/octet-stream");
                 },
                 kConvertedRun, "12345.avi", {}, false, 1},
        FormCase{"ContentDispositionName", "http://cdn.example.org/dl?f=1",
                 [](SiteServer& server, const Inputs& in) {
                     server.ServeFile("http://cdn.example.org/dl?f=1", in.Path("clip.mkv"),
                                      "video/x-matroska",
                                      Disposition("attachment; filename=\"Night drive.mkv\""));
                 },
                 kConvertedRun, "Night drive.avi", {}, false, 1},
        FormCase{"ContentDispositionUtf8Name", "http://cdn.example.org/dl?f=2",
                 [](SiteServer& server, const Inputs& in) {
                     server.ServeFile("http://cdn.example.org/dl?f=2", in.Path("clip.mp4"),
                                      "application/octet-stream",
                                      Disposition("attachment; filename=\"fallback.mp4\"; "
                                                  "filename*=UTF-8''Nacht%20%C3%BCber%20Berlin.mp4"));
                 },
                 kConvertedRun, "Nacht über Berlin.avi", {}, false, 1},
        FormCase{"HtmlAnswerGoesToTheSearch", "http://www.example.org/watch/42",
                 [](SiteServer& server, const Inputs&) {
                     server.Serve("http://www.example.org/watch/42",
                                  "<html><title>Holiday</title><video src=\"/v/42.mp4\"></video></html>");
                 },
                 kSearchedRun, {}, {}, true, 1},
        FormCase{"UntypedAnswerWithoutASignatureGoesToTheSearch", "http://cdn.example.org/file?id=9",
                 [](SiteServer& server, const Inputs&) {
                     server.Serve("http://cdn.example.org/file?id=9",
                                  std::string("PK\x03\x04", 4) + std::string(2000, 'z'),
                                  "application/octet-stream");
                 },
                 kSearchedRun, {}, {}, true, 1},
        FormCase{"ErrorAnswerGoesToTheSearch", "http://cdn.example.org/expired?sig=1",
                 ServeNothing, kSearchedRun, {}, "the server answered 404 Not Found for the page", true, 1},

        // --- files on this computer ------------------------------------------
        FormCase{"FileAddress", "file://{in}/clip.mp4", ServeNothing, kLocalConverted, "clip.avi", {}, false, 0},
        FormCase{"EscapedFileAddress", "file://{in}/My%20clip%20%231.mp4", ServeNothing,
                 kLocalConverted, "My clip 1.avi", {}, false, 0},
        FormCase{"AbsolutePath", "{in}/clip.mkv", ServeNothing, kLocalConverted, "clip.avi", {}, false, 0},
        FormCase{"AbsolutePathWithSpaceAndHash", "{in}/My clip #1.mp4", ServeNothing,
                 kLocalConverted, "My clip 1.avi", {}, false, 0},
        // The job has no current folder: the command line makes such paths absolute.
        FormCase{"RelativePathGoesToTheSearch", "clip.mp4", ServeNothing, kSearchedRun, {}, {}, true, 0},
        FormCase{"MissingPath", "{in}/missing.mp4", ServeNothing, kRefusedFile, {},
                 "No such file or directory"},
        FormCase{"MissingFileAddress", "file://{in}/missing.mp4", ServeNothing, kRefusedFile, {},
                 "No such file or directory"},
        FormCase{"Folder", "{in}/a folder.mp4", ServeNothing, kRefusedFile, {}, "is a folder"},
        FormCase{"Device", "/dev/zero", ServeNothing, kRefusedFile, {}, "is not a regular file"},
        FormCase{"FileAddressOfAnotherComputer", "file://nas.example/share/clip.mp4", ServeNothing,
                 kRefusedFile, {}, "names no file on this computer"},
        FormCase{"TextFile", "{in}/notes.txt", ServeNothing,
                 Messages{{1, 0}, {3, 0}, {5, Code(JobError::Convert)}, {0, 0}}, {}, "not a video file"}
    };
}

class InputFormTest : public JobTest {
protected:
    InputFormTest()
    {
        const QString clip = MakeClip(inputs.Path("clip.mp4"));
        // The same pictures in other containers.
        for (const char* name : {"clip.mkv", "clip.avi"})
            RunFfmpeg({"-i", clip, "-c", "copy", inputs.Path(name)});
        QFile::copy(clip, inputs.Path("My clip #1.mp4"));
        WriteFixture(inputs.Path("notes.txt"), "Shopping: milk, bread.\nCall Anna at five.\n");
        QDir(inputs.dir.path()).mkdir(QStringLiteral("a folder.mp4"));
    }

    void Check(const FormCase& c)
    {
        c.serve(server, inputs);
        QString typed = c.typed;
        typed.replace(QLatin1String("{in}"), inputs.dir.path());
        const std::size_t requestsBefore = server.Requests().size();
        opened.clear();

        EXPECT_EQ(RunJob(typed), c.messages) << job.Outcome().Remark().toStdString();
        EXPECT_EQ(OutputFiles(), c.avi.isEmpty() ? QStringList() : QStringList{c.avi});
        if (c.reason.isEmpty())
            EXPECT_TRUE(job.Outcome().Remark().isEmpty()) << job.Outcome().Remark().toStdString();
        else
            EXPECT_TRUE(job.Outcome().Remark().contains(c.reason)) << job.Outcome().Remark().toStdString();
        EXPECT_EQ(opened.size(), c.searched ? 1 : 0);
        EXPECT_EQ(server.Requests().size() - requestsBefore, c.requests);
        // Nothing of a failed input stays behind; a converted one is gone.
        EXPECT_TRUE(TempFiles().isEmpty());
        if (!c.avi.isEmpty()) {
            const ProbeInfo avi = ProbeFile(output.filePath(c.avi));
            EXPECT_EQ(avi.format, "avi") << avi.error.toStdString();
            ASSERT_NE(avi.Find("video"), nullptr);
            EXPECT_EQ(FourCc(avi.Find("video")->codecTag), "XVID");
            EXPECT_EQ(avi.Find("video")->frames, 10);
        }
        for (const QString& name : OutputFiles())
            QFile::remove(output.filePath(name));
    }

    Inputs inputs;
};

// One table, one case a row: a ctest entry each would make the inputs again
// in a process a row.
TEST_F(InputFormTest, EachEndsAsItsFormCalls)
{
    for (const FormCase& c : FormCases()) {
        SCOPED_TRACE(c.name);
        Check(c);
    }
}

// yt-dlp reads only web pages that nothing else explained: never a link to a
// media file, a file on this computer or words. A stand-in that notes each
// run and finds nothing, as yt-dlp on a page it does not know, leaves every
// row's ending as it is.
TEST_F(InputFormTest, OnlyWebPagesReachTheExtractor)
{
    const QString runs = inputs.Path("runs");
    const QString standIn = inputs.Path("yt-dlp");
    WriteFixture(standIn, "#!/bin/sh\necho \"$*\" >> '" + runs.toUtf8() +
                              "'\necho 'ERROR: Unsupported URL: page' >&2\nexit 1\n");
    QFile::setPermissions(standIn, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    SetExtractor(standIn);

    for (const FormCase& c : FormCases()) {
        SCOPED_TRACE(c.name);
        QFile::remove(runs);
        Check(c);
        const bool webPage = c.searched && c.typed.startsWith(QLatin1String("http"));
        EXPECT_EQ(QFile::exists(runs), webPage);
    }
}

}  // namespace
