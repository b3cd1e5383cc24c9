#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Runs a program to its end (arguments as a list) and returns its stdout;
// fails the test when it does not exit with 0.
QByteArray RunTool(const QString& program, const QStringList& arguments, const QByteArray& input = {},
                   const QStringList& environment = {});

// A yt-dlp zipapp, as yt-dlp's release builds one, made from Debian's yt-dlp
// modules with its version string set to version.
QByteArray MakeZipapp(const QString& version);

// A deno release zip holding a stand-in "deno" that answers --version.
QByteArray MakeDenoZip(const QString& version);

// An OpenPGP signing key of the test's own, in a GNUPGHOME of its own.
class SigningKey {
public:
    explicit SigningKey(const QString& name);
    ~SigningKey();
    SigningKey(const SigningKey&) = delete;
    SigningKey& operator=(const SigningKey&) = delete;

    // The public key, armored, as a file.
    QString PublicKeyFile() const { return m_home.filePath(QStringLiteral("public.asc")); }
    // A binary detached signature over data.
    QByteArray Sign(const QByteArray& data) const;

private:
    QTemporaryDir m_home;
};

// The SHA-256 of bytes, lower-case hex.
QByteArray Sha256Hex(const QByteArray& bytes);

// "zip Python 3\.11" for the python3 on PATH: a lock pattern that holds for
// the zipapp on this system.
QString ThisPythonPattern();
