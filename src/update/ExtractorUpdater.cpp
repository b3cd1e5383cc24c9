/*
 * Updates the program's own copies of yt-dlp and deno from a release server. UpdateNow runs the
 * two updates one after the other, each inside Run, which turns an UpdateRefused into a Failed
 * ToolUpdate and reports it through the finished event; it then records the check. Each update
 * reads the latest release and stops as Current when the kept copy is as new. Otherwise it checks
 * digests (and, for yt-dlp, a signature), downloads into a PendingFile in the kept folder, runs
 * the new copy with --version and only then keeps it. Offer reads the same releases without
 * downloading.
 */
#include "update/ExtractorUpdater.h"

#include "platform/ChildProcess.h"
#include "platform/HttpSession.h"
#include "update/KeptFolder.h"
#include "update/ReleaseServer.h"
#include "update/Sha256Sums.h"
#include "update/SignatureCheck.h"
#include "update/ToolVersion.h"
#include "update/UpdateRefused.h"
#include "update/UpdateLock.h"
#include "update/ZipEntry.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <utility>

namespace {

// Larger than any release's program: a bound for what a server may send.
constexpr qint64 kProgramCap = 512LL * 1024 * 1024;

// Returns a reference into release, so the release must outlive it. A missing asset stops the
// update with the tag and the asset's role in the message.
const ReleaseAsset& Required(const Release& release, const QString& name, const QString& what)
{
    const ReleaseAsset* asset = release.Asset(name);
    if (!asset)
        throw UpdateRefused(QStringLiteral("the release %1 has no %2 (%3)").arg(release.tag, what, name));
    return *asset;
}

// Fails when open fails or fewer bytes are written than given; the QFile closes on leaving scope.
void SaveSmall(const QByteArray& bytes, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw UpdateRefused(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
}

// Compares byte for byte, so the same digest written in a different case or encoding counts as a
// mismatch.
void CheckDigest(const QByteArray& actual, const QByteArray& expected, const QString& name, const QString& where)
{
    if (actual != expected)
        throw UpdateRefused(QStringLiteral("the SHA-256 of %1 does not match %2").arg(name, where));
}

// The version a program answers to --version; empty when it does not.
QString AnsweredVersion(const QString& program, const std::atomic<bool>& abort)
{
    // No path means no copy, so no process is started.
    if (program.isEmpty())
        return {};
    return VersionText(VersionLine(program, abort));
}

// The new copy must answer --version with the release's version.
void TryCopy(const QString& path, const QString& tool, const QString& tag, const std::atomic<bool>& abort)
{
    // The owner-execute bit is added here because NewFile creates the file as read-write for the
    // owner only.
    if (!QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        throw UpdateRefused(QStringLiteral("cannot make the new %1 executable").arg(tool));
    // The 20-second bound and the 4096-byte cap keep a hanging or very talkative download from
    // stalling the update.
    ProcessLimits limits;
    limits.overall = std::chrono::seconds(20);
    limits.outputCap = 4096;
    const ProcessResult run = RunChildProcess(path, {QStringLiteral("--version")}, limits, abort);
    // Only the first output line counts, trimmed: "2025.11.12\nmore" gives "2025.11.12".
    const QString line = QString::fromUtf8(run.output).section(QLatin1Char('\n'), 0, 0).trimmed();
    if (run.end != ProcessResult::End::Exited || run.exitCode != 0) {
        // The message quotes the last line of the error output.
        const QString error = QString::fromUtf8(run.errors).trimmed().section(QLatin1Char('\n'), -1);
        if (run.end == ProcessResult::End::FailedToStart)
            throw UpdateRefused(QStringLiteral("the new %1 cannot be started").arg(tool));
        throw UpdateRefused(QStringLiteral("the new %1 does not run%2")
                                .arg(tool, error.isEmpty() ? QString() : QStringLiteral(": ") + error));
    }
    // yt-dlp is checked against the release tag; deno is checked against update.to, the tag's
    // version text.
    if (ToolVersion(line) != ToolVersion(tag))
        throw UpdateRefused(QStringLiteral("the new %1 answers --version with \"%2\", not %3").arg(tool, line, tag));
}

}  // namespace

// Failed falls through to the shared message line below. An empty from shows as "(none)" only in
// the Updated line.
QString ToolUpdate::Line() const
{
    switch (result) {
    case Result::Current:
        return QStringLiteral("%1 %2 is current").arg(tool, from);
    case Result::Updated:
        return QStringLiteral("Updating %1 %2 -> %3... Done").arg(tool, from.isEmpty() ? QStringLiteral("(none)") : from, to);
    case Result::Failed:
        break;
    }
    return QStringLiteral("%1 was not updated: %2").arg(tool, message);
}

// WithDefaults completes the settings once here, so every step reads the same folders, server and
// key. An empty python becomes python3 from PATH, which is itself empty when none is found.
ExtractorUpdater::ExtractorUpdater(UpdateSettings settings, HttpSession& session, QString fallbackYtDlp,
                                   QString python)
    : m_settings(WithDefaults(std::move(settings))),
      m_session(session),
      m_fallbackYtDlp(std::move(fallbackYtDlp)),
      m_python(python.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("python3")) : std::move(python))
{
}

// Every child process here is given the session's flag, so aborting the session also stops the
// --version runs.
const std::atomic<bool>& ExtractorUpdater::AbortFlag() const
{
    return m_session.AbortFlag();
}

// yt-dlp goes first, and deno is tried even when yt-dlp failed. The diary is written whatever
// either result was.
UpdateReport ExtractorUpdater::UpdateNow(const QDateTime& now)
{
    UpdateReport report;
    report.ytDlp = UpdateYtDlp();
    report.deno = UpdateDeno();
    try {
        CheckDiary(m_settings.stateFolder).Record(now);
    } catch (const UpdateRefused&) {
        // Without the record the next job asks again: that costs a request,
        // never a job, and the check itself stands.
    }
    return report;
}

std::optional<UpdateReport> ExtractorUpdater::UpdateIfDue(const QDateTime& now)
{
    // Due is read before any request, so at most one check a day reaches the server unless
    // UpdateNow is called directly.
    if (!CheckDiary(m_settings.stateFolder).Due(now))
        return std::nullopt;
    return UpdateNow(now);
}

// A size stays -1 when the release lacks the asset. The yt-dlp offer keeps the raw tag, while the
// deno one goes through VersionText.
UpdateOffer ExtractorUpdater::Offer()
{
    if (!AllowedReleaseAddress(m_settings.releases))
        throw UpdateRefused(QStringLiteral("the release server %1 is not an https address").arg(m_settings.releases));
    ReleaseServer server(m_session, m_settings.releases);
    UpdateOffer offer;
    const Release ytDlp = server.Latest(QString::fromLatin1(kYtDlpRepository));
    offer.ytDlp = ytDlp.tag;
    if (const ReleaseAsset* asset = ytDlp.Asset(QString::fromLatin1(kYtDlpAsset)))
        offer.ytDlpBytes = asset->size;
    const Release deno = server.Latest(QString::fromLatin1(kDenoRepository));
    offer.deno = VersionText(deno.tag);
    if (const ReleaseAsset* asset = deno.Asset(QString::fromLatin1(kDenoAsset)))
        offer.denoBytes = asset->size;
    return offer;
}

QString ExtractorUpdater::KeptYtDlpVersion()
{
    return AnsweredVersion(KeptFolder(m_settings.keptFolder).Program(QStringLiteral("yt-dlp")), AbortFlag());
}

QString ExtractorUpdater::KeptDenoVersion()
{
    return AnsweredVersion(KeptFolder(m_settings.keptFolder).Program(QStringLiteral("deno")), AbortFlag());
}

// Only the starting text is sent here; finished is sent by Run.
void ExtractorUpdater::Announce(const ToolUpdate& update)
{
    if (m_events.starting)
        m_events.starting(QStringLiteral("Updating %1 %2 -> %3...")
                              .arg(update.tool, update.from.isEmpty() ? QStringLiteral("(none)") : update.from, update.to));
}

// The address check is inside the try, so a non-https server ends as Failed with its reason.
// finished is sent for each update that ends normally or by UpdateRefused.
ToolUpdate ExtractorUpdater::Run(const QString& tool, const std::function<void(ToolUpdate&)>& steps)
{
    ToolUpdate update;
    update.tool = tool;
    try {
        if (!AllowedReleaseAddress(m_settings.releases))
            throw UpdateRefused(QStringLiteral("the release server %1 is not an https address").arg(m_settings.releases));
        steps(update);
    } catch (const UpdateRefused& refused) {
        update.result = ToolUpdate::Result::Failed;
        update.message = refused.Why();
    }
    if (m_events.finished)
        m_events.finished(update);
    return update;
}

// Without an _update_spec asset, the latest tag is used as it is. Otherwise the spec's lines, the
// repository, the identifier python3 reports for the zipapp and the latest tag together decide the
// newest tag this system may run. A missing python3 or no allowed tag refuses the update.
QString ExtractorUpdater::AllowedYtDlpTag(const Release& latest)
{
    const ReleaseAsset* spec = latest.Asset(QStringLiteral("_update_spec"));
    if (!spec)
        return latest.tag;
    const QString lines = QString::fromUtf8(ReleaseServer(m_session, m_settings.releases).Small(*spec));
    const QString identifier = m_python.isEmpty() ? QString() : ZipappIdentifier(m_python, AbortFlag());
    if (identifier.isEmpty())
        throw UpdateRefused(QStringLiteral("python3 does not run, and the yt-dlp zipapp needs it"));
    const std::optional<QString> allowed =
        AllowedTag(lines, QString::fromLatin1(kYtDlpRepository), identifier, latest.tag);
    if (!allowed)
        throw UpdateRefused(QStringLiteral("the release %1 does not run on this system (%2)")
                                .arg(latest.tag, identifier.section(QLatin1Char(' '), 1, 2)));
    return *allowed;
}

ToolUpdate ExtractorUpdater::UpdateYtDlp()
{
    return Run(QStringLiteral("yt-dlp"), [this](ToolUpdate& update) {
        const KeptFolder folder(m_settings.keptFolder);
        const QString kept = KeptYtDlpVersion();
        // from is the kept copy's version, else the fallback's, so the report shows what ran
        // before.
        update.from = kept.isEmpty() ? AnsweredVersion(m_fallbackYtDlp, AbortFlag()) : kept;
        ReleaseServer server(m_session, m_settings.releases);
        const QString repository = QString::fromLatin1(kYtDlpRepository);
        Release release = server.Latest(repository);
        const QString tag = AllowedYtDlpTag(release);
        // The allowed tag is older than the latest. If the kept copy already reaches it, nothing
        // is fetched; otherwise the release with that tag replaces the latest one.
        if (tag != release.tag) {
            if (!kept.isEmpty() && ToolVersion(kept) >= ToolVersion(tag)) {
                update.result = ToolUpdate::Result::Current;
                update.to = kept;
                return;
            }
            try {
                release = server.Tagged(repository, tag);
            } catch (const UpdateRefused& refused) {
                throw UpdateRefused(QStringLiteral("this system's Python runs yt-dlp up to %1 only, and that "
                                                   "release cannot be had: %2")
                                        .arg(tag, refused.Why()));
            }
        }
        update.to = release.tag;
        // Kept 2025.11.12 against release 2025.10.22 gives Current with to = 2025.10.22, so the
        // kept copy is not replaced by an older one.
        if (!kept.isEmpty() && ToolVersion(kept) >= ToolVersion(release.tag)) {
            update.result = ToolUpdate::Result::Current;
            return;
        }
        const ReleaseAsset& program = Required(release, QString::fromLatin1(kYtDlpAsset), QStringLiteral("zipapp"));
        const ReleaseAsset& sums = Required(release, QStringLiteral("SHA2-256SUMS"), QStringLiteral("sums file"));
        const ReleaseAsset& signature =
            Required(release, QStringLiteral("SHA2-256SUMS.sig"), QStringLiteral("signature of its sums"));

        // The signature first: nothing large is fetched for an unsigned release.
        const QTemporaryDir work;
        // work removes its files when the lambda leaves, whether by success or by a throw.
        if (!work.isValid())
            throw UpdateRefused(QStringLiteral("cannot make a temporary folder"));
        const QByteArray sumsText = server.Small(sums);
        SaveSmall(sumsText, work.filePath(sums.name));
        SaveSmall(server.Small(signature), work.filePath(signature.name));
        // The signature is checked on the saved sums file before any line of it is used for the
        // expected digest.
        VerifySignature(m_settings.releaseKey, work.filePath(sums.name), work.filePath(signature.name), AbortFlag());
        // SumFor takes the line for the zipapp's name; an empty result means the sums list no such
        // file.
        const QByteArray expected = SumFor(sumsText, program.name);
        if (expected.isEmpty())
            throw UpdateRefused(QStringLiteral("the signed SHA2-256SUMS has no line for %1").arg(program.name));

        // The folder is made only after the release passed its checks, and Announce follows so the
        // starting text appears just before the download.
        folder.Prepare();
        Announce(update);
        const std::unique_ptr<PendingFile> file = folder.NewFile(QStringLiteral("yt-dlp"));
        // Download writes into the open PendingFile. If any step below throws, the PendingFile
        // destructor deletes it.
        server.Download(program, file->File(), m_events.progress);
        const QByteArray actual = FileSha256(file->FileName());
        CheckDigest(actual, expected, program.name, QStringLiteral("the signed SHA2-256SUMS"));
        // The API's digest is checked only when the release lists one, while the signed sums are
        // always required.
        if (!program.sha256.isEmpty())
            CheckDigest(actual, program.sha256, program.name, QStringLiteral("the release's digest"));
        // Closed before TryCopy because a file still open for writing cannot be run.
        file->File().close();
        TryCopy(file->FileName(), update.tool, release.tag, AbortFlag());
        // The old copy becomes yt-dlp.previous. DropPrevious is not called here, so that copy
        // stays.
        folder.Keep(*file, QStringLiteral("yt-dlp"));
        update.result = ToolUpdate::Result::Updated;
    });
}

ToolUpdate ExtractorUpdater::UpdateDeno()
{
    return Run(QStringLiteral("deno"), [this](ToolUpdate& update) {
        const KeptFolder folder(m_settings.keptFolder);
        update.from = KeptDenoVersion();
        ReleaseServer server(m_session, m_settings.releases);
        const Release release = server.Latest(QString::fromLatin1(kDenoRepository));
        // The version text, not the raw tag, is what from is compared with and what the new deno
        // must answer.
        update.to = VersionText(release.tag);
        if (update.to.isEmpty())
            throw UpdateRefused(QStringLiteral("the release %1 names no version").arg(release.tag));
        if (!update.from.isEmpty() && ToolVersion(update.from) >= ToolVersion(update.to)) {
            update.result = ToolUpdate::Result::Current;
            return;
        }
        const QString zipName = QString::fromLatin1(kDenoAsset);
        const ReleaseAsset& zip = Required(release, zipName, QStringLiteral("zip for this system"));
        const ReleaseAsset& sum =
            Required(release, zipName + QStringLiteral(".sha256sum"), QStringLiteral("checksum of its zip"));
        // Unlike yt-dlp, deno needs both the API's digest and the .sha256sum file, and there is no
        // signature.
        if (zip.sha256.isEmpty())
            throw UpdateRefused(QStringLiteral("the release API gives no digest for %1").arg(zipName));
        // No file name is passed to SumFor for the .sha256sum file, and an empty result refuses
        // the update.
        const QByteArray expected = SumFor(server.Small(sum), QString());
        if (expected.isEmpty())
            throw UpdateRefused(QStringLiteral("%1 holds no SHA-256").arg(sum.name));

        folder.Prepare();
        Announce(update);
        const std::unique_ptr<PendingFile> download = folder.NewFile(zipName);
        server.Download(zip, download->File(), m_events.progress);
        // Closed before hashing so every written byte is flushed for FileSha256.
        download->File().close();
        const QByteArray actual = FileSha256(download->FileName());
        CheckDigest(actual, expected, zipName, sum.name);
        CheckDigest(actual, zip.sha256, zipName, QStringLiteral("the release's digest"));
        // A second pending file takes the extracted program. It is closed at once because
        // ExtractZipEntry writes to it by name, capped at kProgramCap. Both pending files are
        // deleted if a later step throws.
        const std::unique_ptr<PendingFile> program = folder.NewFile(QStringLiteral("deno"));
        program->File().close();
        ExtractZipEntry(download->FileName(), QStringLiteral("deno"), program->FileName(), kProgramCap);
        TryCopy(program->FileName(), update.tool, update.to, AbortFlag());
        // Only the program is kept; the zip's pending file is deleted when download goes out of
        // scope.
        folder.Keep(*program, QStringLiteral("deno"));
        update.result = ToolUpdate::Result::Updated;
    });
}
