/*
 * Builds release artifacts for update tests by running external tools. These are a Python zipapp
 * with a rewritten version string, a zip holding an executable shell script that prints a version
 * line, and detached OpenPGP signatures from a gpg home of the test's own. Every tool runs through
 * RunTool, which feeds stdin, waits, and records a gtest failure on a bad exit without aborting,
 * so callers still get whatever stdout came back. SigningKey creates its key and exports the
 * public half in its constructor, so Sign and PublicKeyFile work right after construction. The
 * destructor stops the agent before the member directory is removed.
 */
#include "update/ReleaseFixtures.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

QByteArray RunTool(const QString& program, const QStringList& arguments, const QByteArray& input,
                   const QStringList& environment)
{
    QProcess process;
    // Extra variables are added only when some are given; an empty list leaves the child with the
    // inherited environment untouched.
    if (!environment.isEmpty()) {
        QStringList variables = QProcess::systemEnvironment();
        variables << environment;
        process.setEnvironment(variables);
    }
    process.start(program, arguments);
    // Closing the write channel gives the tool end of file on stdin; a tool that reads stdin to
    // its end would otherwise wait until the timeout.
    process.write(input);
    process.closeWriteChannel();
    // The bound is 120 seconds. A program that fails to start or outlives it fails the expectation
    // as well, and the test goes on with whatever stdout was read.
    const bool finished = process.waitForFinished(120'000);
    // The argument list is cut to 300 characters because the first argument of a python3 -c call
    // is a whole script.
    EXPECT_TRUE(finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        << program.toStdString() << " " << arguments.join(QLatin1Char(' ')).left(300).toStdString() << ": "
        << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput();
}

QByteArray MakeZipapp(const QString& version)
{
    // Python's own zipapp module over a copy of the modules whose version
    // string says the release's tag; __main__ at the top as in the release.
    const QTemporaryDir folder;
    // The script takes source, work, out and version in that order, skips __pycache__ directories,
    // clears VARIANT to None and writes a shebang naming python3 through env.
    const QString script = QStringLiteral(
        "import re, shutil, sys, zipapp\n"
        "source, work, out, version = sys.argv[1:]\n"
        "shutil.copytree(source, work + '/app/yt_dlp', ignore=shutil.ignore_patterns('__pycache__'))\n"
        "path = work + '/app/yt_dlp/version.py'\n"
        "text = open(path).read()\n"
        "text = re.sub(r\"__version__ = '[^']*'\", \"__version__ = '\" + version + \"'\", text)\n"
        "text = re.sub(r\"VARIANT = '[^']*'\", 'VARIANT = None', text)\n"
        "open(path, 'w').write(text)\n"
        "open(work + '/app/__main__.py', 'w').write('import yt_dlp\\nyt_dlp.main()\\n')\n"
        "zipapp.create_archive(work + '/app', out, interpreter='/usr/bin/env python3', compressed=True)\n");
    // The archive lives in the temporary folder, so it is read back into memory before the folder
    // is removed on return.
    const QString out = folder.filePath(QStringLiteral("yt-dlp"));
    RunTool(QStringLiteral("python3"), {QStringLiteral("-c"), script,
                                         QStringLiteral("/usr/lib/python3/dist-packages/yt_dlp"),
                                         folder.path(), out, version});
    QFile file(out);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    // When the file cannot be opened the expectation fails and an empty array is returned.
    return file.readAll();
}

QByteArray MakeDenoZip(const QString& version)
{
    const QTemporaryDir folder;
    // Shifting 0o755 by 16 puts Unix permission bits in the upper half of the external attributes,
    // so an extractor that honours them keeps the entry executable.
    const QString script = QStringLiteral(
        "import sys, zipfile\n"
        "out, version = sys.argv[1:]\n"
        "entry = zipfile.ZipInfo('deno')\n"
        "entry.external_attr = 0o755 << 16\n"
        "with zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED) as archive:\n"
        "    archive.writestr(entry, '#!/bin/sh\\necho \"deno ' + version + ' (stable, release, x86_64-unknown-linux-gnu)\"\\n')\n");
    const QString out = folder.filePath(QStringLiteral("deno.zip"));
    RunTool(QStringLiteral("python3"), {QStringLiteral("-c"), script, out, version});
    QFile file(out);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

SigningKey::SigningKey(const QString& name)
{
    // Every gpg call made for this key gets this home, keeping the test's keyring apart from the
    // user's.
    const QStringList home{QStringLiteral("GNUPGHOME=") + m_home.path()};
    // An empty passphrase in batch mode avoids any prompt; the key is an ed25519 signing key that
    // never expires.
    RunTool(QStringLiteral("gpg"),
            {QStringLiteral("--batch"), QStringLiteral("--passphrase"), QString(), QStringLiteral("--quick-gen-key"),
             name + QStringLiteral(" <release@example.invalid>"), QStringLiteral("ed25519"), QStringLiteral("sign"),
             QStringLiteral("never")},
            {}, home);
    // Only the key made above exists in this home, so the export holds just its public half,
    // armored.
    const QByteArray key = RunTool(QStringLiteral("gpg"), {QStringLiteral("--batch"), QStringLiteral("--armor"),
                                                           QStringLiteral("--export")},
                                   {}, home);
    QFile file(PublicKeyFile());
    // The write must return the full size for the expectation to hold; a short write fails the
    // test.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(key) == key.size());
}

SigningKey::~SigningKey()
{
    // The agent gpg started for this home ends with it.
    QProcess::execute(QStringLiteral("gpgconf"), {QStringLiteral("--homedir"), m_home.path(),
                                                  QStringLiteral("--kill"), QStringLiteral("gpg-agent")});
}

QByteArray SigningKey::Sign(const QByteArray& data) const
{
    // Output "-" sends the signature to stdout, and with no --armor it is binary; data goes in
    // through stdin.
    return RunTool(QStringLiteral("gpg"),
                   {QStringLiteral("--batch"), QStringLiteral("--detach-sign"), QStringLiteral("--output"),
                    QStringLiteral("-")},
                   data, {QStringLiteral("GNUPGHOME=") + m_home.path()});
}

QByteArray Sha256Hex(const QByteArray& bytes)
{
    // toHex yields lower-case digits, two per byte, 64 in all.
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

QString ThisPythonPattern()
{
    // Asks the python3 on PATH for major.minor, so the pattern follows whatever interpreter built
    // the zipapp.
    const QString version = QString::fromLatin1(
        RunTool(QStringLiteral("python3"), {QStringLiteral("-c"),
                                            QStringLiteral("import sys; print('%d.%d' % sys.version_info[:2])")}))
                                .trimmed();
    // Escaping turns the dot into a literal, e.g. "3.11" becomes "3\.11".
    return QStringLiteral("zip Python ") + QRegularExpression::escape(version);
}
