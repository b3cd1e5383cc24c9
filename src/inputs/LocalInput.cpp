/*
 * Turns typed text into a path on this computer and checks the file before a job converts it where
 * it lies. A file: address that names no usable local path gives an empty path, which
 * RecogniseLocalFile still claims; CheckLocalInput then throws FileError for it instead of letting
 * the next recogniser try.
 */
#include "inputs/LocalInput.h"

#include "platform/Errors.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string Quoted(const QString& path)
{
    return "'" + path.toStdString() + "'";
}

}  // namespace

std::optional<QString> LocalInputPath(const QString& typed)
{
    if (typed.startsWith(QLatin1Char('/')))
        return typed;
    if (!typed.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        return std::nullopt;
    const QUrl url(typed, QUrl::TolerantMode);
    const QString host = url.host();
    if (!url.isValid() || !(host.isEmpty() || host == QLatin1String("localhost")))
        return QString();
    const QString path = url.path(QUrl::FullyDecoded);
    return path.startsWith(QLatin1Char('/')) ? path : QString();
}

void CheckLocalInput(const QString& path)
{
    if (path.isEmpty())
        throw FileError("the address names no file on this computer");
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    // stat follows symbolic links, so a link to a regular file passes the checks below.
    if (::stat(name.constData(), &info) != 0)
        throw FileError("cannot open " + Quoted(path) + ": " + std::strerror(errno));
    if (S_ISDIR(info.st_mode))
        throw FileError(Quoted(path) + " is a folder, not a video file");
    // A pipe or a device would block or never end.
    if (!S_ISREG(info.st_mode))
        throw FileError(Quoted(path) + " is not a regular file");
    // Opening for reading is the test of permission; the descriptor is closed at once.
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw FileError("cannot read " + Quoted(path) + ": " + std::strerror(errno));
    ::close(fd);
}

bool SameFile(const QString& a, const QString& b)
{
    struct stat first {};
    struct stat second {};
    // Same device and inode means one file, whatever path or link led to it.
    return ::stat(QFile::encodeName(a).constData(), &first) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

InputAnswer RecogniseLocalFile(const QString& typed, PageFetcher&)
{
    const std::optional<QString> path = LocalInputPath(typed);
    if (!path)
        return InputAnswer::NotMine();
    CheckLocalInput(*path);
    FetchTarget target;
    target.localPath = *path;
    // completeBaseName drops only the last suffix: "a.tar.gz" gives "a.tar".
    target.name = {QFileInfo(*path).completeBaseName(), NameRule::AnyScript};
    target.origin = InputOrigin::Other;
    return InputAnswer::Fetch(std::move(target));
}
