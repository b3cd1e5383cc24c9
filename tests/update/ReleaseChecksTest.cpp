// The pure steps of an update: lock lines, sums, addresses, versions, the
// key's armor and the zip.
#include "update/ReleaseFixtures.h"
#include "update/ReleaseServer.h"
#include "update/Sha256Sums.h"
#include "update/SignatureCheck.h"
#include "update/ToolVersion.h"
#include "update/UpdateRefused.h"
#include "update/UpdateLock.h"
#include "update/ZipEntry.h"

#include "support/FileContents.h"
#include "support/MediaFiles.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

// Built like the identifier a zipapp reports, beginning with "zip Python 3.11.2"; the lock
// patterns below are matched against it from its start.
const QString kIdentifier = QStringLiteral(
    "zip Python 3.11.2 (CPython x86_64 64bit) - Linux-6.1.0-x86_64-with-glibc2.36 (OpenSSL 3.0.17, glibc 2.36)");

}  // namespace

// AllowedTag returns the tag the lock lines permit for this identifier, the latest when no line
// applies, or nullopt.
TEST(UpdateLockTest, FirstMatchingLockLineDecidesAsYtDlpsUpdaterDoes)
{
    const QString latest = QStringLiteral("2026.10.26");
    const struct {
        const char* name;
        QString spec;
        std::optional<QString> allowed;
    } cases[] = {
        {"no lines", QString(), latest},
        {"v1 line for this python caps the tag", QStringLiteral("lock 2024.10.22 zip Python 3\\.11\n"),
         QStringLiteral("2024.10.22")},
        {"v1 line for another python", QStringLiteral("lock 2022.08.18.36 .+ Python 3\\.6\n"), latest},
        // Python's re.match anchors at the start only.
        {"pattern anchored at the start", QStringLiteral("lock 2024.10.22 Python 3\\.11\n"), latest},
        {"negative look-ahead", QStringLiteral("lock 2023.11.16 (?!win_x86_exe).+ Python 3\\.11\n"),
         QStringLiteral("2023.11.16")},
        // With lockV2 lines present, the v1 lines no longer count.
        {"v2 lines replace v1", QStringLiteral("lock 2024.10.22 zip .+\nlockV2 yt-dlp/yt-dlp 2022.01.01 .+ Python 2\n"),
         latest},
        {"v2 line of another repository",
         QStringLiteral("lockV2 yt-dlp/yt-dlp-nightly-builds 2024.01.01 zip .+\n"), latest},
        {"first matching line wins",
         QStringLiteral("lockV2 yt-dlp/yt-dlp 2023.11.16 zip .+\nlockV2 yt-dlp/yt-dlp 2024.10.22 zip .+\n"),
         QStringLiteral("2023.11.16")},
        {"a newer cap than the latest", QStringLiteral("lock 2030.01.01 zip .+\n"), latest},
        {"a non-version tag equal to the latest blocks", QStringLiteral("lock 2026.10.26-x zip .+\n"), latest},
        {"windows line ends", QStringLiteral("lock 2024.10.22 zip Python 3\\.11\r\n"), QStringLiteral("2024.10.22")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AllowedTag(c.spec, QStringLiteral("yt-dlp/yt-dlp"), kIdentifier, latest), c.allowed);
    }
    // When both the latest tag and the lock tag are "nightly", which is not a version, no tag is
    // allowed at all.
    EXPECT_EQ(AllowedTag(QStringLiteral("lock nightly zip .+\n"), QStringLiteral("yt-dlp/yt-dlp"), kIdentifier,
                         QStringLiteral("nightly")),
              std::nullopt);
}

TEST(UpdateLockTest, IdentifierOfThisPythonIsWhatThePatternsMatch)
{
    const std::atomic<bool> abort{false};
    // Runs the given Python to build its identifier. A program that cannot run yields an empty
    // string rather than an exception.
    const QString identifier = ZipappIdentifier(QStringLiteral("python3"), abort);
    EXPECT_TRUE(identifier.startsWith(QStringLiteral("zip Python 3."))) << identifier.toStdString();
    // ThisPythonPattern must match what this Python reports, which is what the lock case in the
    // updater test relies on.
    EXPECT_EQ(AllowedTag(QStringLiteral("lock 2023.03.04 %1\n").arg(ThisPythonPattern()), QStringLiteral("yt-dlp/yt-dlp"),
                         identifier, QStringLiteral("2026.10.26")),
              QStringLiteral("2023.03.04"));
    EXPECT_TRUE(ZipappIdentifier(QStringLiteral("/nonexistent/python3"), abort).isEmpty());
}

TEST(Sha256SumsTest, FindsTheLineForAName)
{
    const QByteArray a(64, 'a');
    const QByteArray b = QByteArray(63, 'B') + 'C';
    // Lines use two spaces or " *" before the name, and a digest may be upper case; the yt-dlp
    // line mixes both.
    const QByteArray sums = a + "  yt-dlp.exe\n" + b + " *yt-dlp\n" + QByteArray(64, 'c') + "  yt-dlp_linux\n";
    EXPECT_EQ(SumFor(sums, QStringLiteral("yt-dlp")), b.toLower());
    EXPECT_EQ(SumFor(sums, QStringLiteral("yt-dlp.exe")), a);
    EXPECT_TRUE(SumFor(sums, QStringLiteral("yt-dlp_macos")).isEmpty());
    // A digest that is not 64 hex characters gives no sum.
    EXPECT_TRUE(SumFor("not-a-digest  yt-dlp\n", QStringLiteral("yt-dlp")).isEmpty());
    // With an empty name, the digest of a single line is returned whatever name it carries, and a
    // missing final newline is accepted.
    EXPECT_EQ(SumFor(a + "  deno.zip", QString()), a);
}

TEST(ReleaseAddressTest, HttpsOrLoopbackOnly)
{
    const struct {
        const char* address;
        bool allowed;
    } cases[] = {
        {"https://api.github.com", true},
        {"https://mirror.example/api", true},
        {"http://api.github.com", false},
        {"http://127.0.0.1:8080", true},
        {"http://127.1.2.3", true},
        {"http://[::1]:8080", true},
        {"http://localhost:1", true},
        {"http://127.0.0.1.example.com", false},
        {"http://128.0.0.1", false},
        {"ftp://127.0.0.1", false},
        {"file:///etc/passwd", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AllowedReleaseAddress(QString::fromLatin1(c.address)), c.allowed) << c.address;
}

TEST(ToolVersionTest, ReadsVersionLinesAndTags)
{
    // VersionText takes the version out of a whole version line, such as deno's.
    EXPECT_EQ(VersionText(QStringLiteral("2023.03.04")), QStringLiteral("2023.03.04"));
    EXPECT_EQ(VersionText(QStringLiteral("deno 2.6.4 (stable, release, x86_64-unknown-linux-gnu)")),
              QStringLiteral("2.6.4"));
    // A leading "v" is dropped, and a tag with no numbers gives a null version.
    EXPECT_EQ(ToolVersion(QStringLiteral("v22.1.0")), QVersionNumber(22, 1, 0));
    EXPECT_TRUE(ToolVersion(QStringLiteral("nightly")).isNull());
    // A fourth part makes a release newer than the same date without it.
    EXPECT_LT(ToolVersion(QStringLiteral("2025.11.12")), ToolVersion(QStringLiteral("2025.11.12.1")));
    // JsRuntimeYtDlp lies above 2023.03.04 and at or below 2025.11.12.
    EXPECT_LT(ToolVersion(QStringLiteral("2023.03.04")), JsRuntimeYtDlp());
    EXPECT_GE(ToolVersion(QStringLiteral("2025.11.12")), JsRuntimeYtDlp());
}

// The armor is undone as gpg itself undoes it.
TEST(SignatureCheckTest, KeyPacketsAreGpgsDearmoredKey)
{
    // TAMBLE_SOURCE_DIR is set by the build so the test reads the key file from the source tree.
    const QString key = QStringLiteral(TAMBLE_SOURCE_DIR "/res/keys/yt-dlp-release-key.asc");
    const QTemporaryDir home;
    // A fresh home folder keeps gpg from reading or writing the user's keyring; the armored key is
    // piped in on standard input.
    const QByteArray dearmored = RunTool(
        QStringLiteral("gpg"), {QStringLiteral("--homedir"), home.path(), QStringLiteral("--dearmor")}, ReadAll(key));
    ASSERT_FALSE(dearmored.isEmpty());
    // KeyPackets must give gpg's bytes both from armored input and from input that is already
    // binary.
    EXPECT_EQ(KeyPackets(ReadAll(key)), dearmored);
    EXPECT_EQ(KeyPackets(dearmored), dearmored);
    // The shipped key is yt-dlp's.
    const QByteArray listing = RunTool(QStringLiteral("gpg"), {QStringLiteral("--homedir"), home.path(),
                                                               QStringLiteral("--with-colons"),
                                                               QStringLiteral("--show-keys"), key});
    // The colon listing's fpr record must carry exactly this fingerprint.
    EXPECT_TRUE(listing.contains("fpr:::::::::AC0CBBE6848D6A873464AF4E57CF65933B5A7581:"));
}

TEST(SignatureCheckTest, GoodSignatureBadSignatureOtherKey)
{
    const SigningKey signer(QStringLiteral("Signer"));
    const SigningKey other(QStringLiteral("Other"));
    const QTemporaryDir folder;
    const QString data = folder.filePath(QStringLiteral("SHA2-256SUMS"));
    const QString signature = folder.filePath(QStringLiteral("SHA2-256SUMS.sig"));
    const std::atomic<bool> abort{false};
    // Writes both files again on every call, then returns an empty string on success or the
    // refusal's reason.
    const auto verify = [&](const QByteArray& bytes, const QByteArray& signed_, const QString& key) {
        WriteFixture(data, bytes);
        WriteFixture(signature, signed_);
        try {
            VerifySignature(key, data, signature, abort);
            return QString();
        } catch (const UpdateRefused& refused) {
            return refused.Why();
        }
    };
    const QByteArray text = "0123  yt-dlp\n";
    EXPECT_EQ(verify(text, signer.Sign(text), signer.PublicKeyFile()), QString());
    // Data changed after signing, a signature by another key and bytes that are no signature each
    // get their own reason.
    EXPECT_EQ(verify("0124  yt-dlp\n", signer.Sign(text), signer.PublicKeyFile()),
              QStringLiteral("the signature of SHA2-256SUMS is bad: the file was changed"));
    EXPECT_EQ(verify(text, other.Sign(text), signer.PublicKeyFile()),
              QStringLiteral("SHA2-256SUMS is not signed by the release key"));
    EXPECT_EQ(verify(text, "not a signature", signer.PublicKeyFile()),
              QStringLiteral("the signature of SHA2-256SUMS is not valid"));
    // An unreadable key file is refused too, with a reason that begins the same way whatever
    // follows it.
    EXPECT_TRUE(verify(text, signer.Sign(text), folder.filePath(QStringLiteral("missing.asc")))
                    .startsWith(QStringLiteral("cannot read the release key")));
}

TEST(ZipEntryTest, ExtractsTheNamedFileOnly)
{
    const QTemporaryDir folder;
    const QString zip = folder.filePath(QStringLiteral("deno.zip"));
    const QString out = folder.filePath(QStringLiteral("deno"));
    WriteFixture(zip, MakeDenoZip(QStringLiteral("2.6.4")));
    // The last argument is the largest size accepted for the entry in bytes; 1024 is enough for
    // the fixture's deno.
    ExtractZipEntry(zip, QStringLiteral("deno"), out, 1024);
    EXPECT_TRUE(ReadAll(out).contains("deno 2.6.4"));
    const auto refusal = [&](const QString& archive, const QString& name, qint64 cap) {
        try {
            ExtractZipEntry(archive, name, out, cap);
            return QString();
        } catch (const UpdateRefused& refused) {
            return refused.Why();
        }
    };
    EXPECT_EQ(refusal(zip, QStringLiteral("node"), 1024), QStringLiteral("deno.zip holds no node"));
    // A cap of 10 bytes is below the entry's size, so extraction is refused.
    EXPECT_EQ(refusal(zip, QStringLiteral("deno"), 10), QStringLiteral("deno in deno.zip is larger than expected"));
    const QString notZip = folder.filePath(QStringLiteral("not.zip"));
    WriteFixture(notZip, "plain text, no archive");
    // A file that is not a zip is refused; only the fact of refusal is checked, not its wording.
    EXPECT_FALSE(refusal(notZip, QStringLiteral("deno"), 1024).isEmpty());
}
