// yt-dlp and deno fetched from a loopback release server, verified with real
// gpgv against a key the test made, and kept: what is kept and what is said.
#include "download/JobExtractor.h"
#include "update/ExtractorChoice.h"
#include "update/ExtractorUpdater.h"
#include "update/LoopbackReleases.h"
#include "update/ReleaseFixtures.h"

#include "platform/HttpSession.h"
#include "support/FileContents.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <sys/stat.h>

namespace {

// The yt-dlp tag that Good() publishes and that the shared zipapp is built for. The expected
// "Updating ... -> 2026.10.26" line and the Describe text below spell this version out literally,
// so they must change with it.
const QString kNewTag = QStringLiteral("2026.10.26");
// The tag deno's release is published under. The zip itself is built for 2.6.4, and the Describe
// text and the keep-current question both report that number.
const QString kDenoTag = QStringLiteral("v2.6.4");

// What the two release pages publish; each case changes one thing.
struct Publication {
    // Changing only the tag leaves the zipapp reporting kNewTag, as the older-release case does.
    // The newer-release case rebuilds the zipapp for its tag so that the kept copy reports it.
    QString ytDlpTag = kNewTag;
    QByteArray zipapp;
    // The zipapp bytes a download gets (a tampered or cut file); the
    // zipapp's when null.
    QByteArray servedZipapp;
    // Signs the sums; the release key when null.
    const SigningKey* signer = nullptr;
    // When false, no SHA2-256SUMS.sig asset exists at all, rather than an empty one.
    bool withSignature = true;
    // Published as an _update_spec asset only when not empty.
    QString updateSpec;
    // The deno zip's bytes: both its listed digest and its .sha256sum line are computed from
    // these.
    QByteArray denoZip;
    // Empty lets the server list the real digest of denoZip; any other value is listed in its
    // place.
    QByteArray denoDigest;
};

using Result = ToolUpdate::Result;

// Made once for the test program: building the zipapp and the keys is slow.
struct SharedFixtures {
    // Built for kNewTag, so the kept copy reports the version the cases expect.
    QByteArray zipapp = MakeZipapp(kNewTag);
    QByteArray denoZip = MakeDenoZip(QStringLiteral("2.6.4"));
    SigningKey releaseKey{QStringLiteral("Release")};
    SigningKey otherKey{QStringLiteral("Other")};
};
// Created by the first suite's SetUpTestSuite and reused by the second. The kCases lambdas read
// g_shared only when called inside a test, after it exists.
std::unique_ptr<SharedFixtures> g_shared;

// Returns the permission bits, including setuid, setgid and sticky. It returns 0 when stat fails,
// so a missing folder fails the 0700 check instead of reading garbage.
mode_t ModeOf(const QString& path)
{
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

class UpdaterFixture : public ::testing::Test {
protected:
    // Runs once per suite. Both UpdaterFixture and ExtractorUpdaterTest come here, so the null
    // check keeps the slow keys and zip from being built twice.
    static void SetUpTestSuite()
    {
        if (!g_shared)
            g_shared = std::make_unique<SharedFixtures>();
    }

    void SetUp() override
    {
        ::setenv("no_proxy", "127.0.0.1", 1);
        // Whatever the umask, the kept folder is the user's alone.
        m_oldMask = ::umask(0);
    }
    // Restores the mask SetUp replaced. With umask 0, the 0700 check passes only if the updater
    // sets the mode itself.
    void TearDown() override { ::umask(m_oldMask); }

    // A publication that passes every check: the shared zipapp and deno zip, sums signed by the
    // release key, a signature present, no update spec, and a true deno digest.
    static Publication Good()
    {
        Publication publication;
        publication.zipapp = g_shared->zipapp;
        publication.denoZip = g_shared->denoZip;
        return publication;
    }

    // Replaces whatever both repositories last published, so each call sets a new "latest" release
    // for yt-dlp and for deno.
    void Publish(const Publication& publication)
    {
        // The sums come from the listed zipapp, never from servedZipapp, so a tampered or cut
        // download disagrees with them. The extra yt-dlp.exe line makes the updater pick its line
        // by name.
        const QByteArray sums = Sha256Hex(publication.zipapp) + "  yt-dlp\n" + QByteArray(64, 'a') + "  yt-dlp.exe\n";
        // Sign is always applied to the sums actually published, so a wrong key, not wrong text,
        // is what SumsSignedByAnotherKey tests.
        const SigningKey& signer = publication.signer ? *publication.signer : g_shared->releaseKey;
        QList<LoopbackReleases::Asset> ytDlp{
            {QStringLiteral("yt-dlp"), publication.zipapp, publication.servedZipapp},
            {QStringLiteral("SHA2-256SUMS"), sums},
        };
        if (publication.withSignature)
            ytDlp << LoopbackReleases::Asset{QStringLiteral("SHA2-256SUMS.sig"), signer.Sign(sums)};
        if (!publication.updateSpec.isEmpty())
            ytDlp << LoopbackReleases::Asset{QStringLiteral("_update_spec"), publication.updateSpec.toUtf8()};
        m_server.Publish(QStringLiteral("yt-dlp/yt-dlp"), publication.ytDlpTag, ytDlp);

        const QString zipName = QStringLiteral("deno-x86_64-unknown-linux-gnu.zip");
        // The digest stays empty unless the case sets one, in which case the release lists that
        // value instead of the zip's own sha256.
        LoopbackReleases::Asset zip{zipName, publication.denoZip};
        zip.digest = publication.denoDigest;
        // The .sha256sum file always matches the real zip. DenoDigestMismatch therefore differs
        // only from the digest the release JSON lists.
        m_server.Publish(QStringLiteral("denoland/deno"), kDenoTag,
                         {zip, {zipName + QStringLiteral(".sha256sum"),
                                Sha256Hex(publication.denoZip) + "  " + zipName.toLatin1() + "\n"}});
    }

    // Every updater made in a test reads the same server, key and folders under m_home. The
    // releaseKey file holds only the release key's public part, so sums signed by otherKey are
    // refused.
    UpdateSettings Settings() const
    {
        UpdateSettings settings;
        settings.releases = m_server.Base();
        settings.releaseKey = g_shared->releaseKey.PublicKeyFile();
        settings.keptFolder = KeptFolderPath();
        settings.stateFolder = m_home.filePath(QStringLiteral("state"));
        return settings;
    }

    QString KeptFolderPath() const { return m_home.filePath(QStringLiteral("data/tamble/extractor")); }

    // Temporary files too: none may be left.
    QStringList Kept() const { return QDir(KeptFolderPath()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    // /usr/bin/yt-dlp is the program the updater is given besides the kept folder. With lines set,
    // the first callback records each text line and the third records each ToolUpdate's Line();
    // the middle one is left empty.
    ExtractorUpdater Updater(UpdateSettings settings, std::vector<QString>* lines = nullptr)
    {
        ExtractorUpdater updater(std::move(settings), m_session, QStringLiteral("/usr/bin/yt-dlp"));
        if (lines) {
            updater.SetEvents({[lines](const QString& text) { lines->push_back(text); }, {},
                               [lines](const ToolUpdate& update) { lines->push_back(update.Line()); }});
        }
        return updater;
    }

    // Holds the kept and state folders. It is declared before m_server, so the server stops before
    // the folder is removed.
    QTemporaryDir m_home;
    LoopbackReleases m_server;
    HttpSession m_session{QStringLiteral("tamble test")};
    // Never set to true in these tests; ChooseExtractor only needs a flag to watch.
    std::atomic<bool> m_abort{false};
    mode_t m_oldMask = 0;
};

// The expected outcome for each tool, with a part of its message. An empty message passes for any
// text, since contains("") is true.
struct UpdateCase {
    const char* name;
    std::function<void(Publication&)> change;
    Result ytDlp;
    const char* ytDlpMessage;
    Result deno;
    const char* denoMessage;
    // The kept folder's files afterwards.
    QStringList kept;
};

// Failure messages name the case, not its bytes.
void PrintTo(const UpdateCase& c, std::ostream* os)
{
    *os << c.name;
}

// Runs the same body once per entry of kCases.
class ExtractorUpdaterTest : public UpdaterFixture, public ::testing::WithParamInterface<UpdateCase> {};

// In the order Kept() sorts by name: "deno" before "yt-dlp".
const QStringList kBoth{QStringLiteral("deno"), QStringLiteral("yt-dlp")};
const QStringList kDenoOnly{QStringLiteral("deno")};

// Each case makes one change to Good(). A yt-dlp failure must leave deno updated and only deno
// kept, and a deno failure must leave only yt-dlp.
const UpdateCase kCases[] = {
    {"Good", [](Publication&) {}, Result::Updated, "", Result::Updated, "", kBoth},
    {"TamperedZipapp",
     [](Publication& p) {
         // Flips the lowest bit of the middle byte of the served copy. The size stays as listed,
         // so only the SHA-256 check can catch it; for a 3000-byte zipapp, byte 1500 changes.
         p.servedZipapp = p.zipapp;
         p.servedZipapp[p.servedZipapp.size() / 2] = static_cast<char>(p.servedZipapp[p.servedZipapp.size() / 2] ^ 1);
     },
     Result::Failed, "the SHA-256 of yt-dlp does not match the signed SHA2-256SUMS", Result::Updated, "", kDenoOnly},
    {"SumsSignedByAnotherKey", [](Publication& p) { p.signer = &g_shared->otherKey; }, Result::Failed,
     "SHA2-256SUMS is not signed by the release key", Result::Updated, "", kDenoOnly},
    {"NoSignature", [](Publication& p) { p.withSignature = false; }, Result::Failed,
     "has no signature of its sums (SHA2-256SUMS.sig)", Result::Updated, "", kDenoOnly},
    {"TruncatedDownload", [](Publication& p) { p.servedZipapp = p.zipapp.left(p.zipapp.size() - 1000); },
     Result::Failed, "the download of yt-dlp was cut short", Result::Updated, "", kDenoOnly},
    {"DenoDigestMismatch", [](Publication& p) { p.denoDigest = QByteArray(64, '0'); }, Result::Updated, "",
     Result::Failed, "does not match the release's digest", {QStringLiteral("yt-dlp")}},
    {"LockLineExcludesThisPython",
     [](Publication& p) {
         // A lock line whose pattern matches this machine's Python caps yt-dlp at 2023.03.04,
         // below the published tag, so the update is refused.
         p.updateSpec = QStringLiteral("lockV2 yt-dlp/yt-dlp 2023.03.04 %1\n").arg(ThisPythonPattern());
     },
     Result::Failed, "runs yt-dlp up to 2023.03.04 only", Result::Updated, "", kDenoOnly},
    {"LockLineForAnotherPython",
     [](Publication& p) { p.updateSpec = QStringLiteral("lockV2 yt-dlp/yt-dlp 2023.03.04 zip Python 2\\.7\n"); },
     Result::Updated, "", Result::Updated, "", kBoth},
};

}  // namespace

TEST_P(ExtractorUpdaterTest, KeepsOnlyWhatPassesEveryCheck)
{
    const UpdateCase& c = GetParam();
    Publication publication = Good();
    c.change(publication);
    Publish(publication);
    std::vector<QString> lines;
    // One UpdateNow handles both tools and reports each in its own part.
    const UpdateReport report = Updater(Settings(), &lines).UpdateNow();

    EXPECT_EQ(report.ytDlp.result, c.ytDlp) << report.ytDlp.message.toStdString();
    EXPECT_TRUE(report.ytDlp.message.contains(QString::fromUtf8(c.ytDlpMessage))) << report.ytDlp.message.toStdString();
    EXPECT_EQ(report.deno.result, c.deno) << report.deno.message.toStdString();
    EXPECT_TRUE(report.deno.message.contains(QString::fromUtf8(c.denoMessage))) << report.deno.message.toStdString();
    EXPECT_EQ(Kept(), c.kept);
    // Every case keeps at least one file, so the folder exists and must be 0700 even though the
    // umask was cleared.
    EXPECT_EQ(ModeOf(KeptFolderPath()), 0700u);
    if (c.ytDlp == Result::Updated) {
        EXPECT_NE(std::find(lines.begin(), lines.end(), QStringLiteral("Updating yt-dlp 2023.03.04 -> 2026.10.26... Done")),
                  lines.end());
        // The next page job runs the kept one, with the kept deno.
        const ExtractorChoice choice = ChooseExtractor(QString(), KeptFolderPath(), m_abort);
        EXPECT_EQ(choice.from, ExtractorChoice::From::Kept);
        EXPECT_EQ(choice.version, kNewTag);
        // The runtime arguments name the kept deno only when deno was kept too. --no-js-runtimes
        // comes first, then --js-runtimes with "deno:" and the path.
        if (c.deno == Result::Updated)
            EXPECT_EQ(choice.RuntimeArguments(),
                      (QStringList{QStringLiteral("--no-js-runtimes"), QStringLiteral("--js-runtimes"),
                                   QStringLiteral("deno:") + KeptFolderPath() + QStringLiteral("/deno")}));
    } else {
        // A refused yt-dlp is reported as a fixed prefix followed by its message.
        EXPECT_EQ(report.ytDlp.Line(), QStringLiteral("yt-dlp was not updated: ") + report.ytDlp.message);
        EXPECT_NE(ChooseExtractor(QString(), KeptFolderPath(), m_abort).from, ExtractorChoice::From::Kept);
    }
}

// Case names become test names, so each must be unique and usable as a gtest name.
INSTANTIATE_TEST_SUITE_P(Releases, ExtractorUpdaterTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });


TEST_F(UpdaterFixture, NeverReplacesANewerKeptCopyAndKeepsThePreviousOneAside)
{
    Publish(Good());
    // The first run keeps the kNewTag zipapp; its bytes are saved to prove that later runs leave
    // it alone or move it aside.
    ASSERT_FALSE(Updater(Settings()).UpdateNow().ytDlp.Failed());
    const QByteArray kept = ReadAll(KeptFolderPath() + QStringLiteral("/yt-dlp"));

    // An older release than the kept copy: nothing is fetched or replaced.
    Publication older = Good();
    // Only the tag changes. The updater must decide by comparing the kept copy's version with this
    // tag, without downloading.
    older.ytDlpTag = QStringLiteral("2026.01.01");
    Publish(older);
    const UpdateReport report = Updater(Settings()).UpdateNow();
    EXPECT_EQ(report.ytDlp.result, Result::Current) << report.ytDlp.message.toStdString();
    EXPECT_EQ(report.ytDlp.from, kNewTag);
    // deno's tag is the same as before, so it is current too.
    EXPECT_EQ(report.deno.result, Result::Current) << report.deno.message.toStdString();
    EXPECT_EQ(Kept(), kBoth);
    EXPECT_EQ(ReadAll(KeptFolderPath() + QStringLiteral("/yt-dlp")), kept);

    // A newer one replaces it; the old copy stays until the new one has run.
    Publication newer = Good();
    newer.ytDlpTag = QStringLiteral("2026.11.30");
    // Rebuilt for the new tag so that the sums match and ChooseExtractor reports 2026.11.30.
    newer.zipapp = MakeZipapp(newer.ytDlpTag);
    Publish(newer);
    EXPECT_EQ(Updater(Settings()).UpdateNow().ytDlp.result, Result::Updated);
    EXPECT_EQ(Kept(), (QStringList{QStringLiteral("deno"), QStringLiteral("yt-dlp"), QStringLiteral("yt-dlp.previous")}));
    // The previous copy is the exact bytes kept by the first run.
    EXPECT_EQ(ReadAll(KeptFolderPath() + QStringLiteral("/yt-dlp.previous")), kept);
    EXPECT_EQ(ChooseExtractor(QString(), KeptFolderPath(), m_abort).version, newer.ytDlpTag);
}

TEST_F(UpdaterFixture, ServerDownKeepsNothingAndTheJobRunsThePathsYtDlp)
{
    UpdateSettings settings = Settings();
    // A loopback port nothing listens on: the server's own, after it closed.
    {
        // The server is destroyed at the end of this block. Its address then names a loopback port
        // with nothing listening, so the connection is refused without waiting on a timeout.
        LoopbackReleases gone;
        settings.releases = gone.Base();
    }
    const UpdateReport report = Updater(settings).UpdateNow();
    EXPECT_EQ(report.ytDlp.result, Result::Failed);
    // The message starts with the address that could not be reached.
    EXPECT_TRUE(report.ytDlp.message.startsWith(QStringLiteral("cannot reach ") + settings.releases))
        << report.ytDlp.message.toStdString();
    EXPECT_EQ(report.deno.result, Result::Failed);
    EXPECT_TRUE(Kept().isEmpty());
    const ExtractorChoice choice = ChooseExtractor(QString(), KeptFolderPath(), m_abort);
    // With nothing kept, the choice falls back to the program found on the PATH, which gets no
    // runtime arguments.
    EXPECT_EQ(choice.from, ExtractorChoice::From::Path);
    EXPECT_EQ(choice.path, QStringLiteral("/usr/bin/yt-dlp"));
    EXPECT_TRUE(choice.RuntimeArguments().isEmpty());
}

TEST_F(UpdaterFixture, PlainHttpIsRefusedExceptOnLoopback)
{
    UpdateSettings settings = Settings();
    // A plain http address off loopback is refused before any request is made.
    settings.releases = QStringLiteral("http://releases.example.invalid");
    const UpdateReport report = Updater(settings).UpdateNow();
    EXPECT_TRUE(report.ytDlp.message.contains(QStringLiteral("is not an https address"))) << report.ytDlp.message.toStdString();
    EXPECT_EQ(m_server.ApiRequests(), 0);
    EXPECT_TRUE(Kept().isEmpty());
}

TEST_F(UpdaterFixture, TwoPageJobsInOneDayAskTheServerOnce)
{
    Publish(Good());
    // A fixed UTC time so that "same day" and "next day" do not depend on the clock.
    const QDateTime morning = QDateTime(QDate(2026, 12, 1), QTime(8, 0), Qt::UTC);
    // UpdateIfDue returns a report when it checked and nullopt when it was not due. The three
    // updaters share only the settings and the session.
    ASSERT_TRUE(Updater(Settings()).UpdateIfDue(morning).has_value());
    const int asked = m_server.ApiRequests();
    EXPECT_GT(asked, 0);
    // Six hours later on the same day: not due, and the request count must not change.
    EXPECT_FALSE(Updater(Settings()).UpdateIfDue(morning.addSecs(6 * 3600)).has_value());
    EXPECT_EQ(m_server.ApiRequests(), asked);
    // A day later the server is asked again (both are current by then).
    const std::optional<UpdateReport> next = Updater(Settings()).UpdateIfDue(morning.addDays(1));
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(next->ytDlp.result, Result::Current);
    EXPECT_GT(m_server.ApiRequests(), asked);
}

// The runtime option is passed only to a yt-dlp that takes it: Debian's
// 2023 yt-dlp exits 2 on it.
TEST_F(UpdaterFixture, JsRuntimeArgumentOnlyForANewEnoughYtDlp)
{
    Publish(Good());
    ASSERT_TRUE(Updater(Settings()).UpdateNow().Ok());
    const QString keptYtDlp = KeptFolderPath() + QStringLiteral("/yt-dlp");
    const QString keptDeno = QStringLiteral("deno:") + KeptFolderPath() + QStringLiteral("/deno");
    // Each setting with the extractor source and deno runtime expected. A setting naming the kept
    // file still gets the kept deno, while the PATH program and "off" get no runtime.
    const struct {
        QString setting;
        ExtractorChoice::From from;
        QString runtime;
    } cases[] = {
        {QString(), ExtractorChoice::From::Kept, keptDeno},
        {keptYtDlp, ExtractorChoice::From::Setting, keptDeno},
        {QStringLiteral("/usr/bin/yt-dlp"), ExtractorChoice::From::Setting, QString()},
        {QStringLiteral("off"), ExtractorChoice::From::None, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting.toStdString());
        const ExtractorChoice choice = ChooseExtractor(c.setting, KeptFolderPath(), m_abort);
        EXPECT_EQ(choice.from, c.from);
        EXPECT_EQ(choice.runtime, c.runtime);
        EXPECT_EQ(choice.RuntimeArguments().isEmpty(), c.runtime.isEmpty());
    }
    // The kept copy really takes the option it is given.
    const ExtractorChoice kept = ChooseExtractor(QString(), KeptFolderPath(), m_abort);
    // Describe gives the version and path of both the kept yt-dlp and the kept deno.
    EXPECT_EQ(kept.Describe(), QStringLiteral("yt-dlp 2026.10.26 (%1), JavaScript runtime deno 2.6.4 (%2/deno)")
                                   .arg(keptYtDlp, KeptFolderPath()));
}

// A page job's yt-dlp: with KeepCurrent=yes the kept copy is brought up to
// date first, once a day, and runs; the setting's own program wins as it is.
TEST_F(UpdaterFixture, PageJobsRunTheKeptYtDlpUpdatedWhenDue)
{
    Publish(Good());
    JobSettings settings;
    settings.update = Settings();
    settings.update.keepCurrent = KeepCurrent::Yes;
    std::vector<QString> told;
    std::vector<QString> offered;
    // Each pick builds a new JobExtractor from the current settings. told collects status lines
    // and offered collects questions.
    const auto pick = [&] {
        return JobExtractor(settings, m_session, m_abort,
                            {[&](const QString& line) { told.push_back(line); },
                             [&](const QString& question) { offered.push_back(question); }})
            .Pick();
    };

    const ExtractorProgram first = pick();
    EXPECT_EQ(first.state, ExtractorProgram::State::Ready);
    EXPECT_EQ(first.path, QDir(KeptFolderPath()).filePath(QStringLiteral("yt-dlp")));
    // The first pick reports exactly two updates, yt-dlp first and then deno.
    ASSERT_EQ(told.size(), 2u);
    EXPECT_TRUE(told.at(0).startsWith(QStringLiteral("Updating yt-dlp "))) << told.at(0).toStdString();
    EXPECT_TRUE(told.at(0).endsWith(QStringLiteral(" -> ") + kNewTag + QStringLiteral("... Done")))
        << told.at(0).toStdString();
    EXPECT_TRUE(told.at(1).startsWith(QStringLiteral("Updating deno "))) << told.at(1).toStdString();

    // Once the new copy has run, the one it replaced goes.
    QFile previous(KeptFolderPath() + QStringLiteral("/yt-dlp.previous"));
    ASSERT_TRUE(previous.open(QIODevice::WriteOnly));
    previous.close();
    const int asked = m_server.ApiRequests();
    // The same day, the second pick reuses the kept copy without asking the server or reporting
    // anything.
    EXPECT_EQ(pick().path, first.path);
    EXPECT_FALSE(Kept().contains(QStringLiteral("yt-dlp.previous")));
    EXPECT_EQ(m_server.ApiRequests(), asked) << "a second page job the same day asks no server";
    EXPECT_EQ(told.size(), 2u);
    EXPECT_TRUE(offered.empty());

    // The setting's program runs as it is, with the user's cookies only.
    settings.extractorProgram = QStringLiteral("/usr/bin/yt-dlp");
    settings.cookiesFile = QStringLiteral("/home/u/cookies.txt");
    const ExtractorProgram named = pick();
    EXPECT_EQ(named.path, QStringLiteral("/usr/bin/yt-dlp"));
    EXPECT_EQ(named.arguments, (QStringList{"--cookies", "/home/u/cookies.txt"}));
}

// With ask, an old yt-dlp is offered to be kept current, naming the newest
// release; nothing is fetched until the answer, and the job runs the old one.
TEST_F(UpdaterFixture, AnOldYtDlpIsOfferedWithTheNewestRelease)
{
    Publish(Good());
    JobSettings settings;
    settings.update = Settings();
    // With Ask, the job asks once and does not update, so the system yt-dlp runs and nothing is
    // kept.
    settings.update.keepCurrent = KeepCurrent::Ask;
    std::vector<QString> offered;
    const ExtractorProgram program =
        JobExtractor(settings, m_session, m_abort, {{}, [&](const QString& question) { offered.push_back(question); }})
            .Pick();
    EXPECT_EQ(program.path, QStringLiteral("/usr/bin/yt-dlp"));
    ASSERT_EQ(offered.size(), 1u);
    // The old version shown is whatever the system's /usr/bin/yt-dlp reports, and only its year is
    // checked.
    EXPECT_TRUE(offered.front().startsWith(QStringLiteral("Keep yt-dlp current? Yours is 2023.")))
        << offered.front().toStdString();
    EXPECT_TRUE(offered.front().contains(QStringLiteral("; the newest is ") + kNewTag +
                                         QStringLiteral(" from github.com/yt-dlp (")))
        << offered.front().toStdString();
    EXPECT_TRUE(offered.front().contains(QStringLiteral(", with deno 2.6.4 for YouTube ("))) << offered.front().toStdString();
    EXPECT_TRUE(Kept().isEmpty());
}

TEST(KeepCurrentQuestionTest, NamesWhatIsKnown)
{
    // Sizes are bytes shown in millions with one decimal: 3,100,000 gives 3.1 MB and 45,000,000
    // gives 45.0 MB. 1380 is the age in days.
    EXPECT_EQ(KeepCurrentQuestion(QStringLiteral("2023.03.04"), 1380, QStringLiteral("2026.10.26"), 3'100'000,
                                  QStringLiteral("2.6.4"), 45'000'000),
              "Keep yt-dlp current? Yours is 2023.03.04, 1380 days old; the newest is 2026.10.26 from "
              "github.com/yt-dlp (3.1 MB), with deno 2.6.4 for YouTube (45.0 MB)");
    // With nothing known (empty versions, -1 age and sizes), the question just says none is
    // installed.
    EXPECT_EQ(KeepCurrentQuestion({}, -1, {}, -1, {}, -1), "Keep yt-dlp current? You have none");
}
