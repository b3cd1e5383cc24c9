/*
 * Checks a detached OpenPGP signature by running gpgv with a keyring built only from the given key
 * file. KeyPackets strips ASCII armor down to raw packets. VerifySignature writes those packets
 * into a temporary home folder and runs gpgv with a 30-second limit and the caller's abort flag.
 * It then reads gpgv's status lines. Success needs both exit code 0 and a VALIDSIG line; anything
 * else throws UpdateRefused with a reason chosen from the status.
 */
#include "update/SignatureCheck.h"

#include "platform/ChildProcess.h"
#include "update/UpdateRefused.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

QByteArray KeyPackets(const QByteArray& key)
{
    const QByteArray begin = "-----BEGIN PGP PUBLIC KEY BLOCK-----";
    const qsizetype start = key.indexOf(begin);
    if (start < 0)
        return key;
    // Armor headers end at the first empty line; the body ends at the
    // checksum line ("=XXXX") or the END line.
    QByteArray body;
    bool inBody = false;
    for (const QByteArray& raw : key.mid(start + begin.size()).split('\n')) {
        const QByteArray line = raw.trimmed();
        if (!inBody) {
            // Lines up to and including the first empty line after BEGIN are armor headers and are
            // skipped.
            inBody = line.isEmpty();
            continue;
        }
        if (line.startsWith('=') || line.startsWith("-----"))
            break;
        body += line;
    }
    const auto decoded = QByteArray::fromBase64Encoding(body, QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? *decoded : QByteArray();
}

void VerifySignature(const QString& keyFile, const QString& dataFile, const QString& signatureFile,
                     const std::atomic<bool>& abort)
{
    const QString gpgv = QStandardPaths::findExecutable(QStringLiteral("gpgv"));
    if (gpgv.isEmpty())
        throw UpdateRefused(QStringLiteral("gpgv is not installed: the signature cannot be checked"));
    QFile key(keyFile);
    if (!key.open(QIODevice::ReadOnly))
        throw UpdateRefused(QStringLiteral("cannot read the release key %1: %2").arg(keyFile, key.errorString()));
    const QByteArray packets = KeyPackets(key.readAll());
    if (packets.isEmpty())
        throw UpdateRefused(QStringLiteral("the release key %1 is no OpenPGP key").arg(keyFile));

    // gpgv's own home, so the user's keys and settings play no part.
    const QTemporaryDir home;
    QFile keyring(home.filePath(QStringLiteral("release-key.gpg")));
    if (!home.isValid() || !keyring.open(QIODevice::WriteOnly) || keyring.write(packets) != packets.size())
        throw UpdateRefused(QStringLiteral("cannot write a keyring for gpgv"));
    keyring.close();

    ProcessLimits limits;
    limits.overall = std::chrono::seconds(30);
    // --status-fd 1 sends the status lines to standard output, which the checks below search. The
    // paths are made absolute.
    const ProcessResult result = RunChildProcess(
        gpgv,
        {QStringLiteral("--homedir"), home.path(), QStringLiteral("--keyring"), keyring.fileName(),
         QStringLiteral("--status-fd"), QStringLiteral("1"), QFileInfo(signatureFile).absoluteFilePath(),
         QFileInfo(dataFile).absoluteFilePath()},
        limits, abort);
    const QString name = QFileInfo(dataFile).fileName();
    if (result.end != ProcessResult::End::Exited)
        throw UpdateRefused(QStringLiteral("gpgv did not finish checking the signature of %1").arg(name));
    if (result.exitCode == 0 && result.output.contains("[GNUPG:] VALIDSIG "))
        return;
    // BADSIG is tested before NO_PUBKEY and ERRSIG, so a changed file is reported as changed
    // rather than as unsigned.
    if (result.output.contains("[GNUPG:] BADSIG "))
        throw UpdateRefused(QStringLiteral("the signature of %1 is bad: the file was changed").arg(name));
    if (result.output.contains("[GNUPG:] NO_PUBKEY ") || result.output.contains("[GNUPG:] ERRSIG "))
        throw UpdateRefused(QStringLiteral("%1 is not signed by the release key").arg(name));
    throw UpdateRefused(QStringLiteral("the signature of %1 is not valid").arg(name));
}
