// tamble-get run as a user runs it: a separate process, real HTTP through
// http_proxy to the loopback server, real conversion.

#include "support/ExtractorPages.h"
#include "support/FlvFiles.h"
#include "support/MediaFiles.h"
#include "support/KeptFiles.h"
#include "support/ProgramEnvironment.h"
#include "support/SitePages.h"
#include "support/SiteServer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <chrono>
#include <csignal>
#include <functional>
#include <ostream>
#include <thread>

namespace {

// The address passed on the command line, as a user would type it; kPage holds the same text, so
// the page is requested at exactly that address.
constexpr char kWatch[] = "http://www.youtube.com/watch?v=abcdefgh123";
constexpr char kPage[] = "http://www.youtube.com/watch?v=abcdefgh123";
// The stream address that YouTubePage is given the parts of below: the video id "abcdefgh123" and
// the "tok" and "key" values appear here as video_id, t and sk.
constexpr char kStream[] = "http://www.youtube.com/get_video?video_id=abcdefgh123&t=tok&sk=key";

// What one run of the program leaves behind. exitCode stays -1 when the process did not exit
// normally, so a crash never matches an expected status of 0, 1, 2 or 64.
struct Result {
    int exitCode = -1;
    QString out;
    QString err;
};

class TambleGetTest : public ::testing::Test {
protected:
    // Each test gets a fresh home with the settings folder and the temporary folder already made.
    // It then writes settings that turn subtitles off, so a later WriteSettings call replaces
    // them.
    TambleGetTest()
    {
        QDir(home.path()).mkpath(QStringLiteral("config/tamble"));
        QDir(home.path()).mkpath(QStringLiteral("tmp"));
        // The entries as they were before subtitles; the test about them
        // turns them on.
        WriteSettings("[subtitles]\nEnabled=no\n");
    }

    // Opening with WriteOnly truncates the file, so each call replaces the whole settings file
    // rather than adding entries to it.
    void WriteSettings(const QByteArray& text) const
    {
        QFile conf(home.filePath(QStringLiteral("config/tamble/tamble.conf")));
        // ASSERT_TRUE in a void helper returns only from the helper, and the calling test carries
        // on.
        ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
        conf.write(text);
    }

    // Hands ProgramEnvironment the loopback server's proxy address, the temporary home and
    // TempFolder(). Every run therefore talks to the test server and writes only inside the test's
    // own folders.
    QProcessEnvironment Environment() const
    {
        return ProgramEnvironment(server.ProxyUrl(), home.path(), TempFolder());
    }

    // Shared by Run and the signal tests. The signal tests need the live QProcess so they can read
    // its output while it runs and then send it a signal.
    void StartProcess(QProcess& process, const QStringList& arguments) const
    {
        process.setProcessEnvironment(Environment());
        // When workingFolder is empty, the child starts in the test's own current folder, and
        // relative arguments are resolved from there.
        if (!workingFolder.isEmpty())
            process.setWorkingDirectory(workingFolder);
        process.start(QStringLiteral(TAMBLE_GET_PATH), arguments);
        ASSERT_TRUE(process.waitForStarted());
    }

    // Runs the program with input on its standard input.
    Result Run(const QStringList& arguments, const QByteArray& input = {}) const
    {
        // Starts the program, feeds it input, and waits for it to finish.
        QProcess process;
        StartProcess(process, arguments);
        process.write(input);
        // Closing the write channel gives the program end-of-file on standard input, so a batch
        // file read from "-" ends instead of waiting forever.
        process.closeWriteChannel();
        // Waits up to 120 s. EXPECT rather than ASSERT lets the test still read whatever output
        // was produced before a timeout.
        EXPECT_TRUE(process.waitForFinished(120000));
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }

    // Reads the program's output into out until a download has begun and
    // its stream file is there (bounded waits).
    void WaitUntilDownloading(QProcess& process, QString& out) const
    {
        // Collects output chunk by chunk until "Downloading..." appears. The wait gives up after
        // 10 s with no new data, and the ASSERT that follows then reports what was read.
        while (!out.contains(QLatin1String("Downloading...")) && process.waitForReadyRead(10000))
            out += QString::fromUtf8(process.readAllStandardOutput());
        ASSERT_TRUE(out.contains(QLatin1String("Downloading..."))) << out.toStdString();
        // Polls for up to 500 × 10 ms = 5 s for the kept stream file to appear. Callers check the
        // count themselves, because the loop simply stops when the time runs out.
        for (int i = 0; i < 500 && KeptStreams().isEmpty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    // Serves the watch page with the given title, plus a stream file that MakeFlv builds from its
    // default parameters.
    void ServeVideo(const std::string& title = "My clip")
    {
        server.Serve(kPage, YouTubePage(title, "abcdefgh123", "tok", "key"));
        server.ServeFile(kStream, MakeFlv(fixtures.filePath(QStringLiteral("in.flv")), FlvParams{}));
    }

    QString TempFolder() const { return home.filePath(QStringLiteral("tmp")); }
    // Hidden files are included, so a leftover dotfile in the temporary folder also fails the
    // "nothing left" checks.
    QStringList TempFiles() const { return QDir(TempFolder()).entryList(QDir::Files | QDir::Hidden); }
    // The stream files an interrupted run keeps for the next one.
    QStringList KeptStreams() const { return KeptStreamFiles(home.filePath(QStringLiteral("state/tamble"))); }
    QStringList Files(const QString& dir) const { return QDir(dir).entryList(QDir::Files | QDir::Hidden); }

    // QTemporaryDir removes each folder when the fixture is destroyed, so nothing a run writes
    // outlives its test.
    QTemporaryDir home;
    QTemporaryDir output;
    QTemporaryDir fixtures;
    // Records every request it receives in Requests(). Tests use this both to check what was
    // fetched and to show that nothing was fetched.
    SiteServer server;
    // Where the program starts; empty: where the test runs.
    QString workingFolder;
};

// The full happy path: one address, one AVI, and the exact progress lines on standard output.
TEST_F(TambleGetTest, SavesTheVideoAndPrintsEveryStage)
{
    // The colon in the title is left out of the file name. "My clip: the best!" becomes "My clip
    // the best!.avi", as checked below.
    ServeVideo("My clip: the best!");
    const Result result = Run({QStringLiteral("-o"), output.path(), QString::fromLatin1(kWatch)});

    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    const QString path = output.filePath(QStringLiteral("My clip the best!.avi"));
    EXPECT_EQ(Files(output.path()), QStringList{"My clip the best!.avi"});
    // On a pipe only the final figures appear.
    const QRegularExpression expected(QStringLiteral(
        "^Started\\.\\.\\.\nGetting info\\.\\.\\. Done\nDownloading\\.\\.\\. \\d+\\.\\dM Done\n"
        "Saving to '") + QRegularExpression::escape(path) +
        QStringLiteral("'\\.\\.\\. 100% Done\n$"));
    // The size figure is matched loosely with \d+\.\dM (for example "0.3M"), since it depends on
    // the generated stream. The saving line must end at 100%.
    EXPECT_TRUE(expected.match(result.out).hasMatch()) << result.out.toStdString();
    EXPECT_TRUE(TempFiles().isEmpty());

    const auto seen = server.Requests();
    // Exactly two requests, in order: the page first, then the stream taken from it. The stream
    // request must carry the fixed user-agent string.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].target, kPage);
    EXPECT_EQ(seen[1].target, kStream);
    EXPECT_EQ(seen[1].userAgent, "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1)");
}

// Text that is neither an address nor a file is turned into a search address. That address is
// printed, not fetched, and the exit status is 2.
TEST_F(TambleGetTest, UnrecognisedAddressPrintsTheSearchAndExits2)
{
    const Result result = Run({QStringLiteral("-o"), output.path(), QStringLiteral("cats & dogs")});
    EXPECT_EQ(result.exitCode, 2);
    // The query is percent-encoded. "cats & dogs" becomes cats%20%26%20dogs.
    EXPECT_EQ(result.out, QStringLiteral("Started...\nGetting info... Unsupported URL. Performing search... Done\n"
                                         "http://www.tamble.example/search?client=tamble&q=cats%20%26%20dogs\n"));
    // No request reaches the server, so the search address is only printed.
    EXPECT_TRUE(server.Requests().empty());
}

// The search base comes from [services] Web. The program appends "search?client=tamble&q=" and the
// words to it.
TEST_F(TambleGetTest, SearchGoesToTheMakersAddressFromTheSettings)
{
    QFile conf(home.filePath(QStringLiteral("config/tamble/tamble.conf")));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(conf).path()));
    ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
    // Written directly instead of through WriteSettings, so this file replaces the constructor's
    // subtitles entry as well.
    conf.write("[services]\nWeb=https://search.example:8443/\n");
    conf.close();
    const Result result = Run({QStringLiteral("-o"), output.path(), QStringLiteral("cats")});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_TRUE(result.out.endsWith(QStringLiteral("\nhttps://search.example:8443/search?client=tamble&q=cats\n")))
        << result.out.toStdString();
}

// Subtitles are on unless the settings say no: a video without any says so
// under its entry, and the AVI is saved all the same.
TEST_F(TambleGetTest, SaysWhenAVideoHasNoSubtitles)
{
    ServeVideo();
    // Replacing the settings drops Enabled=no, so subtitles are on here with German as the only
    // language asked for.
    WriteSettings("[subtitles]\nLanguages=de\n");
    const Result result = Run({QStringLiteral("-o"), output.path(), QString::fromLatin1(kWatch)});
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    // The missing subtitles only add a line on standard error. The exit status stays 0 and the AVI
    // is still the only file written.
    EXPECT_EQ(Files(output.path()), QStringList{"My clip.avi"});
    EXPECT_TRUE(result.err.contains(QStringLiteral("no subtitles in the chosen languages (de)")))
        << result.err.toStdString();
}

// Three runs against the same page, each with a different stream answer: a 4-byte body, a 404, and
// a body that downloads but does not convert. Every one must exit 1.
TEST_F(TambleGetTest, FailuresExit1WithTheReason)
{
    server.Serve(kPage, YouTubePage("Short", "abcdefgh123", "tok", "key"));
    server.Serve(kStream, "tiny", "video/x-flv");
    Result result = Run({QStringLiteral("-o"), output.path(), QString::fromLatin1(kWatch)});
    EXPECT_EQ(result.exitCode, 1) << result.err.toStdString();
    // The 4-byte stream fails while downloading. The entry ends "0.0M Error!" and nothing is left
    // in the temporary folder.
    EXPECT_EQ(result.out, QStringLiteral("Started...\nGetting info... Done\nDownloading... 0.0M Error!\n"));
    EXPECT_FALSE(result.err.isEmpty());
    EXPECT_TRUE(TempFiles().isEmpty());

    // A handler instead of a fixed body, so the stream answers with status 404 and an HTML page.
    server.ServeHandler(kStream, [](const auto&, httplib::Response& response) {
        response.status = 404;
        response.set_content("<html>This video is gone</html>", "text/html");
    });
    result = Run({QStringLiteral("-o"), output.path(), QString::fromLatin1(kWatch)});
    EXPECT_EQ(result.exitCode, 1);
    // The status reaches the user as the code and its reason phrase, and none of the HTML body is
    // shown.
    EXPECT_EQ(result.err, QStringLiteral("tamble-get: the server answered 404 Not Found for the video stream\n"));
    EXPECT_TRUE(TempFiles().isEmpty());

    server.Serve(kStream, "this is not a video at all", "video/x-flv");
    // This body is downloaded in full but cannot be converted, so the failure appears on the
    // "Saving to ... Short.avi" line with whatever percentage was reached.
    result = Run({QStringLiteral("-o"), output.path(), QString::fromLatin1(kWatch)});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("Short\\.avi'\\.\\.\\. \\d+% Error!\n$"))
                    .match(result.out)
                    .hasMatch())
        << result.out.toStdString();
    // The stream that could not be converted is kept, and the user told where.
    ASSERT_EQ(TempFiles().size(), 1);
    // The kept file's name is looked for in the error text, which shows the user where the stream
    // was left.
    EXPECT_TRUE(result.err.contains(TempFiles().front())) << result.err.toStdString();
    EXPECT_TRUE(Files(output.path()).isEmpty());
}

// Files and links to media files, as a user types them in a terminal.
TEST_F(TambleGetTest, TakesFilesAndLinksToMediaFiles)
{
    // A file with a space in its name, inside a subfolder, so that relative paths have to be
    // resolved from the working folder.
    QDir(fixtures.path()).mkdir(QStringLiteral("Videos"));
    const QString clip = MakeClip(fixtures.filePath(QStringLiteral("Videos/Beach day.mp4")));
    // The clip's state is recorded before the runs and compared after them, so reading a local
    // file must not change it.
    const FileState before = StateOf(clip);
    server.ServeFile("http://media.example.org/v/Holiday%20clip.mkv?token=abc", clip, "video/mp4");
    // Every run in the loop starts in the fixtures folder, so the relative cases below resolve
    // against it.
    workingFolder = fixtures.path();

    // Each case gives the argument, the AVI name expected from it, and whether a "Downloading..."
    // line should appear. Only the http link is downloaded.
    const struct {
        QString argument;
        QString avi;
        bool downloaded;
    } cases[] = {
        {QStringLiteral("Videos/Beach day.mp4"), QStringLiteral("Beach day.avi"), false},
        {QStringLiteral("./Videos/../Videos/Beach day.mp4"), QStringLiteral("Beach day.avi"), false},
        {clip, QStringLiteral("Beach day.avi"), false},
        {QStringLiteral("file://") + clip, QStringLiteral("Beach day.avi"), false},
        {QStringLiteral("http://media.example.org/v/Holiday%20clip.mkv?token=abc"),
         QStringLiteral("Holiday clip.avi"), true},
    };
    for (const auto& c : cases) {
        const Result result = Run({QStringLiteral("-o"), output.path(), c.argument});
        EXPECT_EQ(result.exitCode, 0) << c.argument.toStdString() << ": " << result.err.toStdString();
        // For a downloaded case the expected lines gain a "Downloading... N.NM Done" line. Local
        // files go straight from getting info to saving.
        const QString download = c.downloaded ? QStringLiteral("Downloading\\.\\.\\. \\d+\\.\\dM Done\n") : QString();
        const QRegularExpression expected(
            QStringLiteral("^Started\\.\\.\\.\nGetting info\\.\\.\\. Done\n") + download +
            QStringLiteral("Saving to '") + QRegularExpression::escape(output.filePath(c.avi)) +
            QStringLiteral("'\\.\\.\\. 100% Done\n$"));
        EXPECT_TRUE(expected.match(result.out).hasMatch()) << result.out.toStdString();
        EXPECT_EQ(Files(output.path()), QStringList{c.avi}) << c.argument.toStdString();
        // The AVI is removed after each case, so the next case's Files check sees only its own
        // result.
        QFile::remove(output.filePath(c.avi));
    }
    EXPECT_EQ(StateOf(clip), before);
    EXPECT_TRUE(TempFiles().isEmpty());

    // A path that is plainly one, but leads nowhere, says so.
    const Result missing = Run({QStringLiteral("-o"), output.path(), QStringLiteral("./Videos/missing.mp4")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.out, QStringLiteral("Started...\nGetting info... Error!\n"));
    // The error names the absolute path: the relative argument joined to the working folder.
    EXPECT_EQ(missing.err, QStringLiteral("tamble-get: cannot open '") + fixtures.filePath("Videos/missing.mp4") +
                               QStringLiteral("': No such file or directory\n"));
    // A text file named .mp4 is rejected by its content, not its extension, and no AVI is written.
    const Result text = Run({QStringLiteral("-o"), output.path(),
                             WriteFixture(fixtures.filePath(QStringLiteral("notes.mp4")), "milk, bread\n")});
    EXPECT_EQ(text.exitCode, 1);
    EXPECT_EQ(text.err, QStringLiteral("tamble-get: not a video file\n"));
    EXPECT_TRUE(Files(output.path()).isEmpty());
}

// Builds the environment by hand so that http_proxy can be pointed at loopback port 1, where
// nothing is expected to listen.
TEST_F(TambleGetTest, UnreachableProxyIsAnError)
{
    QProcess process;
    QProcessEnvironment env = Environment();
    env.insert(QStringLiteral("http_proxy"), QStringLiteral("http://127.0.0.1:1"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(TAMBLE_GET_PATH), {QStringLiteral("-o"), output.path(), QString::fromLatin1(kWatch)});
    // The 60 s limit leaves room for the 1 + 2 + 4 + 8 = 15 s of pauses between the five attempts.
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_EQ(QString::fromUtf8(process.readAllStandardOutput()),
              QStringLiteral("Started...\nGetting info... Error!\n"));
    // Refused five times, with pauses of 1 + 2 + 4 + 8 s between.
    const QString err = QString::fromUtf8(process.readAllStandardError());
    EXPECT_TRUE(err.contains(QLatin1String("(gave up after 5 attempts)"))) << err.toStdString();
}

// The four accepted spellings of the output folder: a separate value, the long name with a
// separate value, a value attached to -o, and --output=value.
TEST_F(TambleGetTest, OutputFolderInEveryForm)
{
    ServeVideo("My clip");
    const QString folder = output.path();
    const QStringList forms[] = {
        {QStringLiteral("-o"), folder},
        {QStringLiteral("--output"), folder},
        {QStringLiteral("-o") + folder},
        {QStringLiteral("--output=") + folder},
    };
    for (const QStringList& form : forms) {
        // Removes the previous form's AVI, so that the check below proves this form wrote its own
        // file.
        QFile::remove(output.filePath(QStringLiteral("My clip.avi")));
        const Result result = Run(form + QStringList{QString::fromLatin1(kWatch)});
        EXPECT_EQ(result.exitCode, 0) << form.join(' ').toStdString() << ": " << result.err.toStdString();
        EXPECT_EQ(Files(output.path()), QStringList{"My clip.avi"}) << form.join(' ').toStdString();
    }
}

// Every usage error exits 64 with a reason and a pointer to the help, and prints nothing on
// standard output. --help and --version exit 0.
TEST_F(TambleGetTest, ArgumentsAndTheirExitStatus)
{
    const QString file = fixtures.filePath(QStringLiteral("a file"));
    // Creates an empty ordinary file, so that "-o file" is refused as not being a folder.
    QFile(file).open(QIODevice::WriteOnly);
    const QString watch = QString::fromLatin1(kWatch);
    const struct {
        QStringList arguments;
        int status;
        // A usage error's reason; the line after it points to the help.
        QString reason;
    } cases[] = {
        {{}, 64, QStringLiteral("no address given")},
        {{QStringLiteral("a"), QStringLiteral(" ")}, 64, QStringLiteral("the address is empty")},
        {{QStringLiteral("-a")}, 64, QStringLiteral("option -a needs a file")},
        {{QStringLiteral("--batch-file=")}, 64, QStringLiteral("the batch file's name is empty")},
        {{QStringLiteral("-a"), fixtures.filePath(QStringLiteral("none.txt"))}, 64,
         QStringLiteral("cannot read the batch file ") + fixtures.filePath(QStringLiteral("none.txt")) +
             QStringLiteral(": No such file or directory")},
        {{QStringLiteral("-a"), fixtures.path()}, 64,
         QStringLiteral("cannot read the batch file ") + fixtures.path() + QStringLiteral(": file to open is a directory")},
        {{QStringLiteral("-a"), WriteFixture(fixtures.filePath(QStringLiteral("comments.txt")), "# none yet\n\n")},
         64, QStringLiteral("no address given")},
        {{QStringLiteral("-o")}, 64, QStringLiteral("option -o needs a folder")},
        {{QStringLiteral("-o"), QString(""), watch}, 64, QStringLiteral("the output folder is empty")},
        {{QStringLiteral("--frobnicate"), watch}, 64, QStringLiteral("unknown option --frobnicate")},
        {{QStringLiteral("--profile"), QStringLiteral("tv"), watch}, 64,
         QStringLiteral("--profile takes player or original")},
        {{QStringLiteral("--profile=")}, 64, QStringLiteral("--profile takes player or original")},
        {{watch, QStringLiteral("--profile")}, 64,
         QStringLiteral("--profile takes player or original")},
        {{QStringLiteral("-o"), file, watch}, 64, QStringLiteral("not a folder: ") + file},
        {{QStringLiteral("--help")}, 0, {}},
        {{QStringLiteral("--version")}, 0, {}},
    };
    for (const auto& c : cases) {
        const Result result = Run(c.arguments);
        EXPECT_EQ(result.exitCode, c.status) << c.arguments.join(' ').toStdString();
        // Only usage errors have their standard error checked exactly. The 0 cases print help or
        // version text that is checked separately below.
        if (c.status == 64) {
            EXPECT_EQ(result.err, QStringLiteral("tamble-get: ") + c.reason +
                                      QStringLiteral("\nTry 'tamble-get --help'.\n"));
            EXPECT_TRUE(result.out.isEmpty()) << result.out.toStdString();
        }
    }
    // None of the cases, even those with a valid address, reached the server. Usage errors are
    // found before any fetch.
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_TRUE(Run({QStringLiteral("--version")}).out.startsWith(QLatin1String("tamble-get 1.0")));
    EXPECT_TRUE(Run({QStringLiteral("-h")}).out.contains(QLatin1String("Usage: tamble-get [-o DIR] [-v] [--fresh] [-a FILE] URL...")));
}

// What the AVI suits, read back by mediainfo as a user checks a file: a
// stream larger than players take is fitted for them unless the user asks
// for the original size.
TEST_F(TambleGetTest, ProfileShapesTheAvi)
{
    // The AVI is read back with the external mediainfo tool, so the test is skipped where that
    // tool is not installed.
    if (QStandardPaths::findExecutable(QStringLiteral("mediainfo")).isEmpty())
        GTEST_SKIP() << "no mediainfo here";
    // An 800×600 stream, larger than the player profile accepts.
    FlvParams flv;
    flv.width = 800;
    flv.height = 600;
    server.Serve(kPage, YouTubePage("Big clip", "abcdefgh123", "tok", "key"));
    server.ServeFile(kStream, MakeFlv(fixtures.filePath(QStringLiteral("in.flv")), flv));
    const struct {
        QStringList options;
        // The player profile brings 800×600 down to 720×540, which keeps the 4:3 shape (800/600 =
        // 720/540). original keeps 800×600.
        QString video;  // profile|width|height|codec ID
    } cases[] = {
        {{}, QStringLiteral("Simple@L5|720|540|XVID")},
        {{QStringLiteral("--profile"), QStringLiteral("player")}, QStringLiteral("Simple@L5|720|540|XVID")},
        {{QStringLiteral("--profile=original")}, QStringLiteral("Simple@L6|800|600|XVID")},
    };
    const QString avi = output.filePath(QStringLiteral("Big clip.avi"));
    for (const auto& c : cases) {
        // The previous case's AVI is removed, so mediainfo always reads the file this case made.
        QFile::remove(avi);
        const Result result =
            Run(QStringList{QStringLiteral("-o"), output.path()} + c.options + QStringList{kWatch});
        ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
        QProcess mediainfo;
        // The --Inform template prints the four fields of the video track on one line, separated
        // by |, in the same order as the expected strings.
        mediainfo.start(QStringLiteral("mediainfo"),
                        {QStringLiteral("--Inform=Video;%Format_Profile%|%Width%|%Height%|%CodecID%"),
                         avi});
        ASSERT_TRUE(mediainfo.waitForFinished(60000));
        EXPECT_EQ(QString::fromUtf8(mediainfo.readAllStandardOutput()).trimmed(), c.video)
            << c.options.join(' ').toStdString();
    }
}

TEST_F(TambleGetTest, OutputFolderIsCreatedWithItsParents)
{
    ServeVideo();
    // Neither "new" nor "nested folder" exists beforehand, and the last part contains a space.
    const QString folder = output.filePath(QStringLiteral("new/nested folder"));
    const Result result = Run({QStringLiteral("-o"), folder, QString::fromLatin1(kWatch)});
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(Files(folder), QStringList{"My clip.avi"});
}

TEST_F(TambleGetTest, DefaultFolderIsTheWindowsStoredFolderElseDocuments)
{
    ServeVideo();
    // Without -o and without a Path setting, the AVI goes to Documents under the test home.
    Result result = Run({QString::fromLatin1(kWatch)});
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(Files(home.filePath(QStringLiteral("Documents"))), QStringList{"My clip.avi"});

    QFile settings(home.filePath(QStringLiteral("config/tamble/tamble.conf")));
    QDir().mkpath(QFileInfo(settings).absolutePath());
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    // This replaces the whole settings file with just [settings] Path. encodeName writes the
    // folder in the local 8-bit file-name encoding.
    settings.write("[settings]\nPath=" + QFile::encodeName(output.path()) + "\n");
    settings.close();

    result = Run({QString::fromLatin1(kWatch)});
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(Files(output.path()), QStringList{"My clip.avi"});
}

// Several addresses, as arguments and from a batch file, run one after
// another; the summary and the exit status tell how the whole run went.
TEST_F(TambleGetTest, SeveralAddressesRunInOrder)
{
    // Three kinds of address are mixed here: two local clips, a missing file, and the watch page
    // served under the title "Page clip".
    ServeVideo("Page clip");
    const QString a = MakeClip(fixtures.filePath(QStringLiteral("A.mp4")));
    const QString b = MakeClip(fixtures.filePath(QStringLiteral("B.mkv")));
    const QString missing = fixtures.filePath(QStringLiteral("missing.mp4"));
    // The batch file holds a comment, the path to B padded with spaces, a blank line, and the
    // watch address. Padding, blanks and comments are all expected to be skipped.
    const QString list = WriteFixture(fixtures.filePath(QStringLiteral("list.txt")),
                                      "# to watch\n  " + QFile::encodeName(b) + "  \n\n" + kWatch + "\n");
    const QString watch = QString::fromLatin1(kWatch);
    const QString cannotOpen = QStringLiteral("cannot open '%1': No such file or directory").arg(missing);
    const struct {
        const char* name;
        QStringList arguments;
        QByteArray input;
        int status;
        int jobs;
        QStringList avis;
        // Marks in the entries, in this order.
        QStringList entries;
        QString err;
    } cases[] = {
        {"all saved", {a, b}, {}, 0, 2, {"A.avi", "B.avi"}, {"A.avi", "B.avi"}, "2 of 2 saved\n"},
        {"a failure in the middle", {a, missing, b}, {}, 1, 3, {"A.avi", "B.avi"}, {"A.avi", "Error!", "B.avi"},
         "tamble-get: " + missing + ": " + cannotOpen + "\n2 of 3 saved; failed: " + missing + "\n"},
        {"words searched for", {QStringLiteral("cats"), a}, {}, 1, 2, {"A.avi"},
         {"Performing search", "client=tamble&q=cats", "A.avi"}, "1 of 2 saved; failed: cats\n"},
        {"several failed", {missing, QStringLiteral("cats")}, {}, 1, 2, {}, {"Error!", "Performing search", "q=cats"},
         "tamble-get: " + missing + ": " + cannotOpen + "\n0 of 2 saved; failed: " + missing + ", cats\n"},
        {"the arguments, then the batch file", {"-a", list, a}, {}, 0, 3, {"A.avi", "B.avi", "Page clip.avi"},
         {"A.avi", "B.avi", "Page clip.avi"}, "3 of 3 saved\n"},
        {"the batch file on standard input", {"-a", "-"}, "\n" + QFile::encodeName(a) + "\n#" + QFile::encodeName(b) +
         "\n" + kWatch, 0, 2, {"A.avi", "Page clip.avi"}, {"A.avi", "Page clip.avi"}, "2 of 2 saved\n"},
        // One address, wherever it comes from, is a run as ever.
        {"one from the batch file", {"--batch-file", "-"}, "cats\n", 2, 1, {}, {"Performing search", "q=cats"}, ""},
        {"one failed", {missing}, {}, 1, 1, {}, {"Error!"}, "tamble-get: " + cannotOpen + "\n"},
    };
    for (const auto& c : cases) {
        // Clears the output folder before each case, so the exact AVI list is compared only
        // against this case's run.
        for (const QString& file : Files(output.path()))
            QFile::remove(output.filePath(file));
        const Result result = Run(QStringList{QStringLiteral("-o"), output.path()} + c.arguments, c.input);
        EXPECT_EQ(result.exitCode, c.status) << c.name << ": " << result.err.toStdString();
        EXPECT_EQ(result.err, c.err) << c.name;
        EXPECT_EQ(Files(output.path()), c.avis) << c.name;
        // One entry for each address, each with its own "Started...".
        EXPECT_EQ(result.out.count(QStringLiteral("Started...\n")), c.jobs) << c.name;
        // Each mark is searched for from the position of the previous one. For example, marks
        // found at 40 and then 120 make the third search start at 120.
        qsizetype at = 0;
        for (const QString& mark : c.entries) {
            const qsizetype found = result.out.indexOf(mark, at);
            EXPECT_GE(found, 0) << c.name << ": " << mark.toStdString() << " in " << result.out.toStdString();
            // std::max keeps a missing mark's -1 from moving the search start back to the
            // beginning.
            at = std::max(at, found);
        }
        EXPECT_TRUE(TempFiles().isEmpty()) << c.name;
    }
}

// One signal case: the signal sent, the exit status expected, and the text expected after
// "tamble-get: " on standard error.
struct SignalCase {
    const char* name;
    int signal;
    int exitCode;
    const char* message;
};

// gtest uses PrintTo to show the parameter in failure messages, so a failure names the case
// instead of dumping raw bytes.
void PrintTo(const SignalCase& c, std::ostream* os)
{
    *os << c.name;
}

class TambleGetSignalTest : public TambleGetTest, public ::testing::WithParamInterface<SignalCase> {};

// The program must stop mid-download on a signal, report it as stopped, and keep the partial
// stream in the state folder.
TEST_P(TambleGetSignalTest, StopsTheTransferAndKeepsWhatArrived)
{
    server.Serve(kPage, YouTubePage("Slow", "abcdefgh123", "tok", "key"));
    // The test relies on this stream still arriving when the signal is sent.
    server.ServeTrickle(kStream);

    QProcess process;
    StartProcess(process, {QStringLiteral("-o"), output.path(), QString::fromLatin1(kWatch)});
    QString out;
    WaitUntilDownloading(process, out);
    // Before the signal, exactly one partial stream is already in the kept-streams folder.
    ASSERT_EQ(KeptStreams().size(), 1);

    ::kill(static_cast<pid_t>(process.processId()), GetParam().signal);
    ASSERT_TRUE(process.waitForFinished(10000));
    // NormalExit shows the program caught the signal and exited by itself. The expected codes
    // follow the 128 + signal-number convention: 130, 143 and 129 for SIGINT, SIGTERM and SIGHUP.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), GetParam().exitCode);
    EXPECT_EQ(QString::fromUtf8(process.readAllStandardError()),
              QStringLiteral("tamble-get: %1\n").arg(QLatin1String(GetParam().message)));
    // The entry says the job was stopped, not that it failed.
    out += QString::fromUtf8(process.readAllStandardOutput());
    // Output from before the signal was already gathered by WaitUntilDownloading. The rest is
    // appended here so the final entry can be checked.
    EXPECT_TRUE(out.endsWith(QStringLiteral(" Stopped\n"))) << out.toStdString();
    // What arrived waits for the next run; nothing else is left.
    EXPECT_TRUE(TempFiles().isEmpty());
    EXPECT_EQ(KeptStreams().size(), 1);
    EXPECT_TRUE(Files(output.path()).isEmpty());
}

// The third lambda names each instance after its case, so the tests appear as Signals/...CtrlC and
// so on.
INSTANTIATE_TEST_SUITE_P(Signals, TambleGetSignalTest,
                         ::testing::Values(SignalCase{"CtrlC", SIGINT, 130, "interrupted"},
                                           SignalCase{"Terminate", SIGTERM, 143, "terminated"},
                                           SignalCase{"HangUp", SIGHUP, 129, "terminated"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Ctrl-C in the second of three jobs: the first one's AVI stays, the second
// leaves nothing, the third never starts.
// One page that holds two videos is reported as two addresses are: each
// failure under the video's title, the sum of the run, an exit status that
// counts both.
TEST_F(TambleGetTest, PageWithTwoVideosIsReportedVideoByVideo)
{
    // A page from the "two-videos.html" template. Its first video is served, and its second has no
    // answer set up, so it is expected to fail with 404.
    const std::string page = "http://news.example/two";
    server.ServeFile("http://media.example/one.mp4", MakeClip(fixtures.filePath(QStringLiteral("one.mp4"))),
                     "video/mp4");
    server.Serve(page, ExtractorPage("two-videos.html", {{"FIRST", "http://media.example/one.mp4"},
                                                         {"SECOND", "http://media.example/gone.mp4"}}));
    const Result result = Run({QStringLiteral("-o"), output.path(), QString::fromStdString(page)});

    EXPECT_EQ(result.exitCode, 1) << result.err.toStdString();
    // The videos are named with (1) and (2). Only the first is saved.
    EXPECT_EQ(Files(output.path()), QStringList{QStringLiteral("Two clips (1).avi")});
    // Three "Started..." lines are expected for one address that holds two videos.
    EXPECT_EQ(result.out.count(QStringLiteral("Started...")), 3) << result.out.toStdString();
    EXPECT_TRUE(result.err.contains(QStringLiteral("tamble-get: Two clips (2): the server answered 404")))
        << result.err.toStdString();
    EXPECT_TRUE(result.err.endsWith(QStringLiteral("\n1 of 2 saved; failed: Two clips (2)\n")))
        << result.err.toStdString();
}

// Three jobs: local A, then the slow watch page, then local B. Ctrl-C arrives while the second is
// downloading.
TEST_F(TambleGetTest, InterruptStopsTheQueue)
{
    server.Serve(kPage, YouTubePage("Slow", "abcdefgh123", "tok", "key"));
    server.ServeTrickle(kStream);
    const QString a = MakeClip(fixtures.filePath(QStringLiteral("A.mp4")));
    const QString b = MakeClip(fixtures.filePath(QStringLiteral("B.mp4")));

    QProcess process;
    // The watch address sits between the two local clips, so A has finished by the time
    // "Downloading..." appears.
    StartProcess(process, {QStringLiteral("-o"), output.path(), a, QString::fromLatin1(kWatch), b});
    QString out;
    WaitUntilDownloading(process, out);
    ASSERT_EQ(KeptStreams().size(), 1);

    ::kill(static_cast<pid_t>(process.processId()), SIGINT);
    ASSERT_TRUE(process.waitForFinished(10000));
    out += QString::fromUtf8(process.readAllStandardOutput());
    EXPECT_EQ(process.exitCode(), 130);
    EXPECT_EQ(QString::fromUtf8(process.readAllStandardError()),
              QStringLiteral("tamble-get: interrupted\n1 of 3 saved; failed: %1\n").arg(QLatin1String(kWatch)));
    // Only two entries started, so B never began.
    EXPECT_EQ(out.count(QStringLiteral("Started...")), 2) << out.toStdString();
    EXPECT_TRUE(out.endsWith(QStringLiteral(" Stopped\n"))) << out.toStdString();
    EXPECT_EQ(Files(output.path()), QStringList{"A.avi"});
    EXPECT_TRUE(TempFiles().isEmpty());
}

// --- FFmpeg's own log ---------------------------------------------------------

// Hands every video tag's payload (its first byte holds the frame type and
// the codec id) to edit, which changes bytes in place.
void EditVideoTags(const QString& path, const std::function<void(QByteArray& payload)>& edit)
{
    // Opened for reading and writing. The file keeps its length, because every edit replaces a
    // payload with one of the same size.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray data = file.readAll();
    qsizetype at = 13;  // header and the first previous-tag size
    // Stops when a full 11-byte tag header no longer fits. A header holds the type, a 3-byte data
    // size, the timestamp and the stream id.
    while (at + 11 <= data.size()) {
        const auto type = static_cast<unsigned char>(data[at]);
        // The payload size is big-endian across three bytes. For example, the bytes 00 01 02 give
        // 0x000102 = 258.
        const qsizetype size = (static_cast<unsigned char>(data[at + 1]) << 16) |
                               (static_cast<unsigned char>(data[at + 2]) << 8) |
                               static_cast<unsigned char>(data[at + 3]);
        // Only video tags with a payload that ends inside the file are edited. Other tags are
        // stepped over unchanged.
        if (type == 9 && size > 0 && at + 11 + size <= data.size()) {
            QByteArray payload = data.mid(at + 11, size);
            edit(payload);
            data.replace(at + 11, size, payload);
        }
        // Moves to the next tag: the 11-byte header, the payload, and the 4-byte previous-tag size
        // that follows.
        at += 11 + size + 4;
    }
    // The whole buffer is written back from the start. Since its length never changed, no
    // truncation is needed.
    file.seek(0);
    file.write(data);
}

// One log case: how to damage the stream, whether -v is given, the exit status expected, and the
// text that must and must not appear on standard error.
struct LogCase {
    const char* name;
    std::function<void(QByteArray& payload)> edit;
    bool verbose;
    int exitCode;
    // Must be on stderr, and must not (nullptr: no check).
    const char* shown;
    const char* hidden;
};

void PrintTo(const LogCase& c, std::ostream* os)
{
    *os << c.name;
}

class TambleGetLogTest : public TambleGetTest, public ::testing::WithParamInterface<LogCase> {};

// FFmpeg's own log lines reach standard error only with -v. Without -v, at most the last error
// reaches the reason, stripped of its prefix.
TEST_P(TambleGetLogTest, FfmpegSpeaksOnlyWhenAsked)
{
    const LogCase& c = GetParam();
    server.Serve(kPage, YouTubePage("Damaged", "abcdefgh123", "tok", "key"));
    const QString flv = MakeFlv(fixtures.filePath(QStringLiteral("in.flv")), FlvParams{});
    // The stream is damaged on disk before it is served, so the program downloads the damaged
    // bytes as any other stream.
    EditVideoTags(flv, c.edit);
    server.ServeFile(kStream, flv);

    QStringList arguments{QStringLiteral("-o"), output.path(), QString::fromLatin1(kWatch)};
    if (c.verbose)
        arguments.prepend(QStringLiteral("-v"));
    const Result result = Run(arguments);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err.toStdString();
    if (c.shown) {
        EXPECT_TRUE(result.err.contains(QLatin1String(c.shown))) << result.err.toStdString();
    }
    if (c.hidden) {
        EXPECT_FALSE(result.err.contains(QLatin1String(c.hidden))) << result.err.toStdString();
    }
    // The live figures are never broken by FFmpeg's lines.
    EXPECT_FALSE(result.out.contains(QLatin1String(" @ 0x"))) << result.out.toStdString();
}

// Damaged pictures: the decoder complains, the conversion still succeeds.
void DamagePictures(QByteArray& payload)
{
    // Bytes 0 to 7, including the frame-type and codec byte, are left as they are. From byte 8 on,
    // every third byte (8, 11, 14, ...) becomes 0x55.
    for (qsizetype i = 8; i < payload.size(); i += 3)
        payload[i] = '\x55';
}

// The video says Screen Video but holds Sorenson frames.
void MislabelAsScreenVideo(QByteArray& payload)
{
    // Keeps the frame type in the high four bits and sets the codec id in the low four bits to 3.
    // For example, 0x12 becomes (0x12 & 0xF0) | 3 = 0x13.
    payload[0] = static_cast<char>((static_cast<unsigned char>(payload[0]) & 0xF0) | 3);
}

// " @ 0x" is the marker FFmpeg puts in its log line prefixes, as in "[flv @ 0x...]". Its absence
// shows that no raw FFmpeg line got through.
INSTANTIATE_TEST_SUITE_P(
    Logs, TambleGetLogTest,
    ::testing::Values(
        LogCase{"QuietByDefault", DamagePictures, false, 0, nullptr, " @ 0x"},
        LogCase{"VerboseShowsThem", DamagePictures, true, 0, "[flv @ 0x", nullptr},
        // The last thing FFmpeg said joins the reason, without its prefix.
        LogCase{"LastErrorJoinsTheReason", MislabelAsScreenVideo, false, 1,
                "(FFmpeg: Picture size ", " @ 0x"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
