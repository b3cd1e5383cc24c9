/*
 * Wraps one POSIX file descriptor for a download's file. It is made either as a fresh unique file
 * or as an existing file cut back to a prefix it keeps. Write, Truncate and Sync throw FileError
 * on a closed file or a failed call. Close is the only place a failing close is reported.
 */
#include "platform/TempFile.h"

#include "platform/Errors.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <string>
#include <unistd.h>

namespace {

std::string ErrnoText(const char* action, const QString& path)
{
    return std::string(action) + " '" + path.toStdString() + "': " + std::strerror(errno);
}

}  // namespace

TempFile::TempFile(const QString& prefix, const QString& inFolder)
{
    // Qt gives an empty path when TMPDIR names a missing folder; never fall
    // back to the working folder.
    const QString folder = inFolder.isEmpty() ? QDir::tempPath() : inFolder;
    if (folder.isEmpty())
        throw FileError("the temporary-files folder does not exist");
    // mkostemp replaces the trailing XXXXXX in place, so after the call pattern holds the real
    // name that m_path takes.
    QByteArray pattern = QFile::encodeName(QDir(folder).filePath(prefix + "XXXXXX"));
    // O_CLOEXEC keeps the descriptor out of any program started later.
    m_fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (m_fd < 0)
        throw FileError(ErrnoText("cannot create a temporary file", QFile::decodeName(pattern)));
    m_path = QFile::decodeName(pattern);
}

TempFile::TempFile(const QString& path, KeepFirst keep) : m_path(path)
{
    // No O_TRUNC: the bytes already there must survive until the size check. The mode 0600 applies
    // only when the file is made here.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        throw FileError(ErrnoText("cannot open", path));
    struct stat status {};
    bool ok = ::fstat(fd, &status) == 0;
    // Never lengthened: a hole of zeros would pass for the stream's bytes.
    m_kept = ok && static_cast<quint64>(status.st_size) >= keep.bytes ? keep.bytes : 0;
    ok = ok && ::ftruncate(fd, static_cast<off_t>(m_kept)) == 0 && ::lseek(fd, static_cast<off_t>(m_kept), SEEK_SET) >= 0;
    if (!ok) {
        // The text is built before close, which may change errno.
        const std::string reason = ErrnoText("cannot reopen", path);
        ::close(fd);
        throw FileError(reason);
    }
    m_fd = fd;
}

// An error on this close is not reported; Close() is the way to learn of one.
TempFile::~TempFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void TempFile::Write(const char* data, std::size_t size)
{
    if (m_fd < 0)
        throw FileError("write to a closed file '" + m_path.toStdString() + "'");
    while (size > 0) {
        const ssize_t written = ::write(m_fd, data, size);
        if (written < 0) {
            // An interrupted call is tried again. A short write moves the pointer on and loops
            // until every byte is written.
            if (errno == EINTR)
                continue;
            throw FileError(ErrnoText("cannot write", m_path));
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

void TempFile::Truncate()
{
    if (m_fd < 0)
        throw FileError("truncate a closed file '" + m_path.toStdString() + "'");
    if (::ftruncate(m_fd, 0) != 0 || ::lseek(m_fd, 0, SEEK_SET) != 0)
        throw FileError(ErrnoText("cannot empty", m_path));
}

void TempFile::Close()
{
    if (m_fd < 0)
        return;
    const int fd = m_fd;
    // The descriptor is marked closed before close runs, so a failing close is neither tried again
    // by the destructor nor followed by writes.
    m_fd = -1;
    if (::close(fd) != 0)
        throw FileError(ErrnoText("cannot close", m_path));
}

void TempFile::Sync()
{
    // Syncing a closed file does nothing.
    if (m_fd >= 0 && ::fdatasync(m_fd) != 0)
        throw FileError(ErrnoText("cannot write to the disk", m_path));
}

void RemoveFile(const QString& path)
{
    // unlink's result is ignored, so a missing file is no error; an empty path is skipped.
    if (!path.isEmpty())
        ::unlink(QFile::encodeName(path).constData());
}
