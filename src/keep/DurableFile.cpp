/*
 * Writes a file by write, sync and rename so a reader sees either the whole old content or the
 * whole new one. The new bytes go to path plus ".new", which is synced and closed before the
 * rename, and the folder is synced after it.
 */
#include "keep/DurableFile.h"

#include "platform/Errors.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

[[noreturn]] void Fail(const char* action, const QString& path)
{
    // strerror(errno) reports the failure of the call just before, so Fail must come straight
    // after it.
    throw FileError(std::string(action) + " '" + path.toStdString() + "': " + std::strerror(errno));
}

// Closes the descriptor on every way out.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};

}  // namespace

void WriteDurably(const QString& path, const QByteArray& bytes)
{
    const QString fresh = path + QStringLiteral(".new");
    const QByteArray freshName = QFile::encodeName(fresh);
    {
        // Created readable and writable by the owner only; a ".new" left by an earlier failed run
        // is truncated.
        const Descriptor file(::open(freshName.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
        if (file.Get() < 0)
            Fail("cannot create", fresh);
        const char* data = bytes.constData();
        std::size_t left = static_cast<std::size_t>(bytes.size());
        while (left > 0) {
            // write may take fewer bytes than asked, so the loop goes on from where it stopped; an
            // interrupted call is simply tried again.
            const ssize_t written = ::write(file.Get(), data, left);
            if (written < 0 && errno == EINTR)
                continue;
            if (written < 0)
                Fail("cannot write", fresh);
            data += written;
            left -= static_cast<std::size_t>(written);
        }
        if (::fsync(file.Get()) != 0)
            Fail("cannot write to the disk", fresh);
    }
    if (std::rename(freshName.constData(), QFile::encodeName(path).constData()) != 0)
        Fail("cannot rename", fresh);
    // The rename itself reaches the disk with its folder.
    const QString folder = QFileInfo(path).absolutePath();
    const Descriptor directory(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.Get() >= 0)
        ::fsync(directory.Get());
}
