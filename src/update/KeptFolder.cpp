#include "update/KeptFolder.h"

#include "update/UpdateRefused.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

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
    return file.isFile() && file.isExecutable() ? file.absoluteFilePath() : QString();
}

std::unique_ptr<QTemporaryFile> KeptFolder::NewFile(const QString& name) const
{
    auto file = std::make_unique<QTemporaryFile>(FilePath(QStringLiteral(".%1.XXXXXX").arg(name)));
    if (!file->open())
        throw UpdateRefused(QStringLiteral("cannot write in %1: %2").arg(m_path, file->errorString()));
    return file;
}

void KeptFolder::Keep(QTemporaryFile& file, const QString& name) const
{
    const QString target = FilePath(name);
    const QString previous = FilePath(PreviousName(name));
    file.close();
    if (!file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        throw UpdateRefused(QStringLiteral("cannot make %1 executable").arg(file.fileName()));
    if (QFileInfo::exists(target)) {
        QFile::remove(previous);
        if (!QFile::rename(target, previous))
            throw UpdateRefused(QStringLiteral("cannot move %1 aside").arg(target));
    }
    if (!file.rename(target)) {
        QFile::rename(previous, target);
        throw UpdateRefused(QStringLiteral("cannot keep %1: %2").arg(target, file.errorString()));
    }
    file.setAutoRemove(false);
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
    return !last.isValid() || last > now || last.secsTo(now) >= 24 * 60 * 60;
}

void CheckDiary::Record(const QDateTime& now) const
{
    const QString folder = QFileInfo(m_file).absolutePath();
    QSaveFile file(m_file);
    if (!QDir().mkpath(folder) || !QFile::setPermissions(folder, kUserOnlyFolder) ||
        !file.open(QIODevice::WriteOnly) || file.write(now.toUTC().toString(Qt::ISODate).toLatin1()) < 0 ||
        !file.commit())
        throw UpdateRefused(QStringLiteral("cannot write %1").arg(m_file));
}
