/*
 * Keeps downloaded programs in an owner-only folder and records when releases were last checked.
 * NewFile writes a new copy to a hidden, randomly named PendingFile. Keep then makes it
 * owner-executable, moves the current copy to NAME.previous and renames the new file into place. A
 * PendingFile that was never kept deletes itself when destroyed. CheckDiary stores one UTC ISO
 * time in a file of the state folder.
 */
#include "update/KeptFolder.h"

#include "update/UpdateRefused.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QRandomGenerator>

#include <utility>

namespace {

constexpr QFile::Permissions kUserOnlyFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

QString PreviousName(const QString& name)
{
    return name + QStringLiteral(".previous");
}

}  // namespace

KeptFolder::KeptFolder(QString path) : m_path(std::move(path)) {}

void KeptFolder::Prepare() const
{
    // mkpath honours the umask; the folder's own mode is set afterwards.
    if (!QDir().mkpath(m_path) || !QFile::setPermissions(m_path, kUserOnlyFolder))
        throw UpdateRefused(QStringLiteral("cannot make the folder %1 for the kept copies").arg(m_path));
}

QString KeptFolder::FilePath(const QString& name) const
{
    return QDir(m_path).filePath(name);
}

QString KeptFolder::Program(const QString& name) const
{
    const QFileInfo file(FilePath(name));
    // Empty when the path is missing, is a folder or is not executable; callers read empty as "no
    // kept copy".
    return file.isFile() && file.isExecutable() ? file.absoluteFilePath() : QString();
}

PendingFile::~PendingFile()
{
    m_file.close();
    // The file is deleted only when RenameTo did not succeed, so a failed keep leaves no stray
    // file.
    if (!m_kept)
        m_file.remove();
}

bool PendingFile::RenameTo(const QString& path)
{
    m_file.close();
    m_kept = m_file.rename(path);
    return m_kept;
}

std::unique_ptr<PendingFile> KeptFolder::NewFile(const QString& name) const
{
    // Names look like ".yt-dlp.<base-36 suffix>". NewOnly fails when the name exists, and that
    // OpenError counts as a clash to try again, up to 16 times. Any other error stops at once.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString suffix = QString::number(QRandomGenerator::global()->generate64(), 36);
        auto file = std::make_unique<PendingFile>(FilePath(QStringLiteral(".%1.%2").arg(name, suffix)));
        if (file->File().open(QIODevice::WriteOnly | QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner))
            return file;
        if (file->File().error() != QFileDevice::OpenError)
            throw UpdateRefused(QStringLiteral("cannot write in %1: %2").arg(m_path, file->File().errorString()));
    }
    throw UpdateRefused(QStringLiteral("cannot make a new file in %1").arg(m_path));
}

void KeptFolder::Keep(PendingFile& file, const QString& name) const
{
    const QString target = FilePath(name);
    const QString previous = FilePath(PreviousName(name));
    file.File().close();
    if (!file.File().setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        throw UpdateRefused(QStringLiteral("cannot make %1 executable").arg(file.FileName()));
    if (QFileInfo::exists(target)) {
        // An older previous copy is removed first so the rename can take its name.
        QFile::remove(previous);
        if (!QFile::rename(target, previous))
            throw UpdateRefused(QStringLiteral("cannot move %1 aside").arg(target));
    }
    if (!file.RenameTo(target)) {
        // On failure the old copy is moved back from previous; the result of that rename is not
        // checked.
        QFile::rename(previous, target);
        throw UpdateRefused(QStringLiteral("cannot keep %1: %2").arg(target, file.File().errorString()));
    }
}

void KeptFolder::DropPrevious(const QString& name) const
{
    QFile::remove(FilePath(PreviousName(name)));
}

CheckDiary::CheckDiary(QString stateFolder)
    : m_file(QDir(stateFolder).filePath(QStringLiteral("extractor-last-check")))
{
}

bool CheckDiary::Due(const QDateTime& now) const
{
    QFile file(m_file);
    if (!file.open(QIODevice::ReadOnly))
        return true;
    const QDateTime last = QDateTime::fromString(QString::fromLatin1(file.readAll()).trimmed(), Qt::ISODate);
    // A time in the future counts as due, so a clock set back does not stop checks. A check at
    // 10:00 and a now of 09:59 the next day is 86340 s apart, so not yet due.
    return !last.isValid() || last > now || last.secsTo(now) >= 24 * 60 * 60;
}

void CheckDiary::Record(const QDateTime& now) const
{
    const QString folder = QFileInfo(m_file).absolutePath();
    QSaveFile file(m_file);
    // QSaveFile writes to a temporary file and commits by rename, so a failed write leaves the
    // earlier record in place.
    if (!QDir().mkpath(folder) || !QFile::setPermissions(folder, kUserOnlyFolder) ||
        !file.open(QIODevice::WriteOnly) || file.write(now.toUTC().toString(Qt::ISODate).toLatin1()) < 0 ||
        !file.commit())
        throw UpdateRefused(QStringLiteral("cannot write %1").arg(m_file));
}
