/*
 * Holds an exclusive flock on a file created when missing; the open descriptor is the hold, closed
 * when refused.
 */
#include "keep/JobLock.h"

#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

JobLock::JobLock(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return;
    }
    m_fd = fd;
}

JobLock::~JobLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}
