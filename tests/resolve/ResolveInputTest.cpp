// Which input takes a typed address, and what it answers, with pages from a
// fake fetcher: no network.
#include "download/AviName.h"
#include "resolve/PageError.h"
#include "resolve/ResolveInput.h"
#include "platform/Errors.h"
#include "support/SitePages.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMap>
#include <QStringList>
#include <QTemporaryDir>

#include <stdexcept>

namespace {

// Answers canned pages and notes every address asked; an address it does
// not know is a 404 page.
class FakePages : public PageFetcher {
public:
    // Registers a page under its exact address. A second call for the same address replaces it,
    // and the status defaults to 200.
    void Serve(const QString& url, const std::string& text, long status = 200)
    {
        m_pages[url] = {QString::fromStdString(text), status};
    }

    // Records the address before looking it up, so unknown addresses appear in asked too. The
    // reason is Not Found only for 404 and OK for any other status.
    FetchedPage Fetch(const QString& url) override
    {
        asked << url;
        const auto page = m_pages.value(url, {QStringLiteral("not here"), 404});
        FetchedPage fetched;
        fetched.text = page.first;
        fetched.answer.status = page.second;
        fetched.answer.reason = page.second == 404 ? QStringLiteral("Not Found") : QStringLiteral("OK");
        return fetched;
    }

    // Public so a test can clear it before a call and compare it, in order, afterwards.
    QStringList asked;

private:
    // Address to page text and status code.
    QMap<QString, std::pair<QString, long>> m_pages;
};

using Kind = InputAnswer::Kind;

// One expected outcome of RecogniseInput. pagesAsked lists the addresses FakePages must have been
// asked, in order, and origin is checked only for Fetch rows.
struct TableRow {
    const char* name;
    QString typed;
    Kind kind;
    // What to fetch (a stream's address, or the local file's path).
    QString what;
    // Expected target.mustProve. In these rows it is set only for web addresses no site takes
    // whose path has no media extension.
    bool mustProve;
    QString fileName;
    InputOrigin origin;
    QStringList pagesAsked;
    QString note;
};

class InputTableTest : public ::testing::Test {
protected:
    // Serves one page for each site case, including a site page without its player. It then
    // creates an empty clip and an empty file inside a folder named like a site's page, and keeps
    // both paths for the tables.
    InputTableTest()
    {
        pages.Serve(QStringLiteral("http://www.youtube.com/watch?v=abcdefgh123"),
                    YouTubePage("Cats", "abcdefgh123", "T", "S"));
        pages.Serve(QStringLiteral("http://www.youtube.com/watch?v=noplayer11"), "<title>Today's page</title>");
        pages.Serve(QStringLiteral("http://www.metacafe.com/watch/1/clip/"),
                    MetaCafePage("Clip", "mediaURL=http%3A%2F%2Fv.example%2Fa.flv"));
        pages.Serve(QStringLiteral("http://video.google.com/videoplay?docid=-8113417128395566788"),
                    GoogleVideoPage("Cats: the movie!", "http%3A%2F%2Fvp.example%2Fvideodownload%3Fv%3D0"));
        pages.Serve(QStringLiteral("http://www.youporn.com/watch/12345?user_choice=Enter"),
                    YouPornPage("Hot title", "http://download.example/12345_hot.flv?xml=1"));
        pages.Serve(QString::fromStdString(PornoTubePlayerUrl("1234567")), PornoTubeAnswer("Hot clip", "U1", "M1"));
        // Opening for writing creates the empty file; QFile closes it when it goes out of scope.
        QFile clip(folder.filePath(QStringLiteral("My clip.mp4")));
        EXPECT_TRUE(clip.open(QIODevice::WriteOnly));
        clipPath = clip.fileName();
        // A folder named like a site's page.
        EXPECT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("youporn.com/watch/777")));
        QFile kept(folder.filePath(QStringLiteral("youporn.com/watch/777/kept.mp4")));
        EXPECT_TRUE(kept.open(QIODevice::WriteOnly));
        sitePath = kept.fileName();
    }

    // Every call shares the same FakePages and abort flag, so a test can set abort before calling.
    InputAnswer Recognise(const QString& typed) { return RecogniseInput(typed, pages, abort); }

    FakePages pages;
    std::atomic<bool> abort{false};
    QTemporaryDir folder;
    QString clipPath;
    QString sitePath;
};

// The rows are built inside the test body, after the fixture has set clipPath and sitePath, so the
// file rows see real paths.
TEST_F(InputTableTest, FirstInputThatTakesTheAddressAnswers)
{
    const QString youTube = QStringLiteral("http://www.youtube.com/watch?v=");
    // A missing site page still ends as NoVideo, with the 404 answer carried in the note. The
    // video page is asked without its hl parameter, and the colon in its title is gone from the
    // file name. For other addresses the file name comes from the last path segment, with escapes
    // decoded and the query dropped. Words and an ftp address are NotMine, and their origin is
    // never checked.
    const std::vector<TableRow> rows = {
        {"SitePageWithItsVideo", youTube + "abcdefgh123", Kind::Fetch,
         QStringLiteral("http://www.youtube.com/get_video?video_id=abcdefgh123&t=T&sk=S"), false,
         QStringLiteral("Cats.avi"), InputOrigin::SiteStream, {youTube + "abcdefgh123"}, {}},
        // A site's address ends there: no probe, no other input.
        {"SitePageWithoutItsPlayer", youTube + "noplayer11", Kind::NoVideo, {}, false, {}, InputOrigin::SiteStream,
         {youTube + "noplayer11"}, {}},
        {"SitePageMissing", youTube + "missing111", Kind::NoVideo, {}, false, {}, InputOrigin::SiteStream,
         {youTube + "missing111"}, QStringLiteral("the server answered 404 Not Found for the page")},
        {"SiteFetchesAsTyped", QStringLiteral("http://www.metacafe.com/watch/1/clip/"), Kind::Fetch,
         QStringLiteral("http://v.example/a.flv"), false, QStringLiteral("MetaCafe  - Clip.avi"),
         InputOrigin::SiteStream, {QStringLiteral("http://www.metacafe.com/watch/1/clip/")}, {}},
        // The other sites ask for a page address of their own.
        {"GoogleVideoAsksWithoutTheLanguage",
         QStringLiteral("http://video.google.com/videoplay?hl=en&docid=-8113417128395566788"), Kind::Fetch,
         QStringLiteral("http://vp.example/videodownload?v=0"), false, QStringLiteral("GoogleVideo - Cats the movie!.avi"),
         InputOrigin::SiteStream, {QStringLiteral("http://video.google.com/videoplay?docid=-8113417128395566788")}, {}},
        {"YouPornAsksPastTheAgeCheck", QStringLiteral("http://youporn.com/watch/12345/hot-title/"), Kind::Fetch,
         QStringLiteral("http://download.example/12345_hot.flv?xml=1"), false, QStringLiteral("Hot title.avi"),
         InputOrigin::SiteStream, {QStringLiteral("http://www.youporn.com/watch/12345?user_choice=Enter")}, {}},
        {"PornoTubeAsksItsPlayer", QStringLiteral("http://www.pornotube.com/media.php?v=2&m=1234567"), Kind::Fetch,
         QStringLiteral("http://video.pornotube.com/U1/M1.flv"), false, QStringLiteral("PornoTube - Hot clip.avi"),
         InputOrigin::SiteStream, {QString::fromStdString(PornoTubePlayerUrl("1234567"))}, {}},
        // Too short an id for the site: any other web address.
        {"NotQuiteTheSite", youTube + "abc", Kind::Fetch, youTube + "abc", true, QStringLiteral("watch.avi"),
         InputOrigin::Other, {}, {}},
        {"LinkToAMediaFile", QStringLiteral("https://cdn.example/v/Holiday%20clip.MP4?token=abc"), Kind::Fetch,
         QStringLiteral("https://cdn.example/v/Holiday%20clip.MP4?token=abc"), false,
         QStringLiteral("Holiday clip.avi"), InputOrigin::Other, {}, {}},
        {"AnyOtherWebAddress", QStringLiteral("https://example.com/stream?id=5"), Kind::Fetch,
         QStringLiteral("https://example.com/stream?id=5"), true, QStringLiteral("stream.avi"), InputOrigin::Other,
         {}, {}},
        {"FileOnThisComputer", clipPath, Kind::Fetch, clipPath, false, QStringLiteral("My clip.avi"),
         InputOrigin::Other, {}, {}},
        {"FileAddress", QStringLiteral("file://") + clipPath, Kind::Fetch, clipPath, false,
         QStringLiteral("My clip.avi"), InputOrigin::Other, {}, {}},
        // The site finds no video at the address it reads in the path.
        {"FileUnderAFolderNamedLikeASite", sitePath, Kind::Fetch, sitePath, false, QStringLiteral("kept.avi"),
         InputOrigin::Other, {QStringLiteral("http://www.youporn.com/watch/777?user_choice=Enter")}, {}},
        {"Words", QStringLiteral("cats & dogs"), Kind::NotMine, {}, false, {}, InputOrigin::SiteStream, {}, {}},
        {"OtherScheme", QStringLiteral("ftp://example.com/clip.mp4"), Kind::NotMine, {}, false, {},
         InputOrigin::SiteStream, {}, {}},
    };
    for (const TableRow& row : rows) {
        // Puts the row name on any failure inside this iteration.
        SCOPED_TRACE(row.name);
        // asked keeps growing across calls, so it is cleared for each row.
        pages.asked.clear();
        const InputAnswer answer = Recognise(row.typed);
        EXPECT_EQ(answer.kind, row.kind);
        EXPECT_EQ(pages.asked, row.pagesAsked);
        EXPECT_EQ(answer.note, row.note);
        const FetchTarget& target = answer.target;
        // The local path is compared when it is set; otherwise the stream address is.
        EXPECT_EQ(target.localPath.isEmpty() ? target.streamUrl : target.localPath, row.what);
        EXPECT_EQ(target.mustProve, row.mustProve);
        // File names are compared only for Fetch rows; the other rows expect an empty string.
        EXPECT_EQ(row.kind == Kind::Fetch ? AviFileName(target.name.text, target.name.rule) : QString(), row.fileName);
        if (row.kind == Kind::Fetch) {
            EXPECT_EQ(target.origin, row.origin);
        }
    }
}

TEST_F(InputTableTest, FileThatCannotBeReadFailsThere)
{
    // A missing file and a folder both throw FileError before any page is fetched.
    EXPECT_THROW(Recognise(folder.filePath(QStringLiteral("gone.mp4"))), FileError);
    EXPECT_THROW(Recognise(folder.path()), FileError);
    EXPECT_TRUE(pages.asked.isEmpty());
}

TEST_F(InputTableTest, AbortStopsBeforeAnyInputIsAsked)
{
    // Set before the call, the flag stops recognition before even a site page is asked.
    abort = true;
    EXPECT_THROW(Recognise(QStringLiteral("http://www.youtube.com/watch?v=abcdefgh123")), StopRequested);
    EXPECT_TRUE(pages.asked.isEmpty());
}

// The whole walk: a listed video, the inputs, the page through yt-dlp, the
// search. The stand-in for yt-dlp answers by the page's address and notes
// every run, so each row shows whether yt-dlp was asked and for what.
class ResolveTest : public InputTableTest {
protected:
    // Writes a shell script as the extractor program. The script appends its arguments to the runs
    // file and answers --playlist-items 2 with the second entry. Otherwise it decides by the last
    // argument: /one gives a single video, /two a list of two, /broken an error with exit 1, and
    // any other address an unsupported URL error.
    ResolveTest()
    {
        program = folder.filePath(QStringLiteral("yt-dlp"));
        runs = folder.filePath(QStringLiteral("runs"));
        QFile script(program);
        EXPECT_TRUE(script.open(QIODevice::WriteOnly));
        // A for loop with no list walks the arguments, leaving the last one in $last.
        script.write("#!/bin/sh\n"
                     "echo \"$*\" >> '" + runs.toUtf8() + "'\n"
                     "for last; do :; done\n"
                     "case \"$*\" in\n"
                     "*--playlist-items\\ 2*) echo '{\"title\":\"Second\",\"url\":\"http://cdn.example/2.mp4\","
                     "\"protocol\":\"http\",\"ext\":\"mp4\",\"format_id\":\"2\"}'; exit 0;;\n"
                     "esac\n"
                     "case \"$last\" in\n"
                     "*/one) echo '{\"title\":\"One\",\"url\":\"http://cdn.example/1.mp4\",\"protocol\":\"http\","
                     "\"ext\":\"mp4\",\"format_id\":\"1\"}';;\n"
                     "*/two) echo '{\"_type\":\"playlist\",\"title\":\"Two\",\"entries\":["
                     "{\"title\":\"First\",\"url\":\"http://p.example/a\"},{\"title\":\"Second\",\"url\":\"http://p.example/b\"}]}';;\n"
                     "*/broken) echo 'ERROR: [generic] this page is broken' >&2; exit 1;;\n"
                     "*) echo \"ERROR: Unsupported URL: $last\" >&2; exit 1;;\n"
                     "esac\n");
        script.close();
        // Owner read, write and execute, so the script can be run as a program.
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // Removes the runs file first, so Runs counts only the runs this call caused. The finder
    // lambda points FindExtractorProgram at the script.
    ResolvedInput Resolve(const QString& typed, int position = 0, ResolveFrom from = ResolveFrom::Start,
                          const QString& note = {}, bool unreachable = false)
    {
        QFile::remove(runs);
        const ResolveRequest request{typed, position, ConvertProfile::Player,
                                     [this] { return FindExtractorProgram(program); },
                                     QStringLiteral("http://maker.example")};
        return ResolveInput(request, pages, abort, from, note, unreachable);
    }

    // yt-dlp's runs since the last Resolve, one line of arguments each.
    int Runs() const
    {
        QFile file(runs);
        // No file means the script never ran, so the count is zero.
        return file.open(QIODevice::ReadOnly) ? static_cast<int>(file.readAll().count('\n')) : 0;
    }

    QString program;
    QString runs;
};

TEST_F(ResolveTest, EachStepInTurnGivesOneValue)
{
    using R = ResolvedInput::Kind;
    const QString page = QStringLiteral("http://news.example/");
    // runs is how many times the script must have run. what is the value the switch below
    // compares, and for a list it is the number of videos.
    const struct {
        const char* name;
        QString typed;
        int position;
        ResolveFrom from;
        bool unreachable;
        R kind;
        int runs;
        QString what;
    } cases[] = {
        // The inputs come first: yt-dlp is never asked for what they take.
        {"site's page", QStringLiteral("http://www.youtube.com/watch?v=abcdefgh123"), 0, ResolveFrom::Start, false,
         R::Stream, 0, QStringLiteral("http://www.youtube.com/get_video?video_id=abcdefgh123&t=T&sk=S")},
        {"file", clipPath, 0, ResolveFrom::Start, false, R::LocalFile, 0, clipPath},
        {"link to be proved", page + "one", 0, ResolveFrom::Start, false, R::Stream, 0, page + "one"},
        // Past the probe, or for a site's page without its player: yt-dlp.
        {"page's video", page + "one", 0, ResolveFrom::AfterProbe, false, R::PageVideo, 1,
         QStringLiteral("http://cdn.example/1.mp4")},
        {"page's list", page + "two", 0, ResolveFrom::AfterProbe, false, R::PageList, 1, QStringLiteral("2")},
        {"site's page without its player", QStringLiteral("http://www.youtube.com/watch?v=noplayer11"), 0,
         ResolveFrom::Start, false, R::Search, 1, {}},
        {"page yt-dlp does not know", page + "other", 0, ResolveFrom::AfterProbe, false, R::Search, 1, {}},
        {"unreachable", page + "one", 0, ResolveFrom::AfterProbe, true, R::Search, 0, {}},
        // A listed video goes to yt-dlp by its place, past every input.
        {"listed video", page + "two", 2, ResolveFrom::Start, false, R::PageVideo, 1,
         QStringLiteral("http://cdn.example/2.mp4")},
        {"words", QStringLiteral("cats & dogs"), 0, ResolveFrom::Start, false, R::Search, 0,
         QStringLiteral("http://maker.example/search?client=tamble&q=cats%20%26%20dogs")},
    };
    // From Start, a plain web page is a Stream still to be probed, with no run; the same page from
    // AfterProbe costs one run. unreachable turns to Search without running the script at all.
    // Position 2 makes the script answer through its --playlist-items branch. In the search
    // address the space becomes %20 and the ampersand %26.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ResolvedInput input = Resolve(c.typed, c.position, c.from, {}, c.unreachable);
        EXPECT_EQ(input.kind, c.kind);
        EXPECT_EQ(Runs(), c.runs);
        // Each kind fills a different field, so only that field is checked.
        switch (input.kind) {
        case R::Stream:
            EXPECT_EQ(input.target.streamUrl, c.what);
            break;
        case R::LocalFile:
            EXPECT_EQ(input.target.localPath, c.what);
            break;
        case R::PageVideo:
            // ASSERT stops before front() is called on an empty list.
            ASSERT_EQ(input.video.formats.size(), 1);
            EXPECT_EQ(input.video.formats.front().address, c.what);
            EXPECT_EQ(input.extractor.path, program);
            break;
        case R::PageList:
            EXPECT_EQ(QString::number(input.videos.size()), c.what);
            break;
        case R::Search:
            // Only the words row gives an expected search address; for the others only the kind
            // and the run count are checked.
            if (!c.what.isEmpty())
                EXPECT_EQ(input.searchUrl, c.what);
            break;
        }
    }
}

TEST_F(ResolveTest, SearchKeepsTheNoteOfWhatFoundNothing)
{
    // A site page answering 404 goes to search after one run of the script and keeps the note made
    // from that 404.
    const ResolvedInput missing = Resolve(QStringLiteral("http://www.youtube.com/watch?v=missing111"));
    EXPECT_EQ(missing.kind, ResolvedInput::Kind::Search);
    EXPECT_EQ(missing.note, "the server answered 404 Not Found for the page");
    EXPECT_EQ(Runs(), 1);
    // A note handed in from the probe is passed through to the search result.
    const ResolvedInput probed = Resolve(QStringLiteral("http://news.example/other"), 0, ResolveFrom::AfterProbe,
                                         QStringLiteral("the answer is a web page"));
    EXPECT_EQ(probed.note, "the answer is a web page");
}

TEST_F(ResolveTest, PageThatYtDlpCannotReadFailsWithItsReason)
{
    // try/catch rather than EXPECT_THROW, so the message can be compared; any other exception type
    // escapes and fails the test.
    try {
        Resolve(QStringLiteral("http://news.example/broken"), 0, ResolveFrom::AfterProbe);
        ADD_FAILURE() << "no failure";
    } catch (const PageError& e) {
        // The script's stderr line loses its ERROR: prefix and gains yt-dlp: in front.
        EXPECT_STREQ(e.what(), "yt-dlp: [generic] this page is broken");
    }
}

// The user's cookie settings go before yt-dlp's own arguments on every run,
// the pieces download's included (it runs the program found here).
TEST_F(ResolveTest, CookieSettingsReachEveryRunOfYtDlp)
{
    // The browser value is trimmed, and with both settings the browser pair comes before the file
    // pair.
    const struct {
        const char* name;
        QString browser;
        QString file;
        QStringList arguments;
    } cases[] = {
        {"none", {}, {}, {}},
        {"browser", QStringLiteral("firefox"), {}, {"--cookies-from-browser", "firefox"}},
        {"browser and profile", QStringLiteral(" chromium:Default "), {}, {"--cookies-from-browser", "chromium:Default"}},
        {"file", {}, QStringLiteral("/home/u/cookies.txt"), {"--cookies", "/home/u/cookies.txt"}},
        {"both", QStringLiteral("firefox"), QStringLiteral("/home/u/cookies.txt"),
         {"--cookies-from-browser", "firefox", "--cookies", "/home/u/cookies.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(runs);
        // The program is found as usual, then its arguments are replaced by the ones
        // CookieArguments builds.
        ExtractorProgram withCookies = FindExtractorProgram(program);
        withCookies.arguments = CookieArguments(c.browser, c.file);
        const ResolveRequest request{QStringLiteral("http://news.example/one"), 0, ConvertProfile::Player,
                                     [&] { return withCookies; }, QStringLiteral("http://maker.example")};
        const ResolvedInput found = ResolveInput(request, pages, abort, ResolveFrom::AfterProbe);
        ASSERT_EQ(found.kind, ResolvedInput::Kind::PageVideo);
        // The result carries the same arguments the script was run with.
        EXPECT_EQ(found.extractor.arguments, c.arguments);
        QFile file(runs);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The runs file was removed first, so it holds only this case's single line.
        const QString line = QString::fromUtf8(file.readAll()).trimmed();
        // With no cookie settings the line must start with --ignore-config itself, since joining
        // the empty list adds nothing.
        EXPECT_TRUE(line.startsWith((c.arguments + QStringList{"--ignore-config"}).join(' '))) << line.toStdString();
    }
}

}  // namespace
