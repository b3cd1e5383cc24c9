#include "convert/ffmpeg/HiddenTempFile.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace convert {

Failure ErrnoFailure(const QString& step, int error)
{
    return Failure{step, QString::fromLocal8Bit(std::strerror(error))};
}

HiddenTempFile::~HiddenTempFile()
{
    if (!m_committed && !m_tempPath.isEmpty())
        ::unlink(m_tempPath.constData());
}

Status HiddenTempFile::Create(const QByteArray& outputPath, const QString& step)
{
    m_outputPath = outputPath;
    // A name of our own, made with O_EXCL so no other file is clobbered; the
    // mode honours the umask like any new file.
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    // Hidden and short: an output name that fits leaves room for it in any
    // folder.
    const qsizetype slash = outputPath.lastIndexOf('/');
    const QByteArray folder =
        slash < 0 ? QByteArray(".") : outputPath.left(std::max<qsizetype>(slash, 1));
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray name = folder + (folder.endsWith('/') ? "" : "/") + ".tj";
        for (int i = 0; i < 6; ++i)
            name += kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters) - 1)];
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            m_tempPath = name;
            return std::nullopt;
        }
        if (errno != EEXIST)
            return ErrnoFailure(step, errno);
    }
    return ErrnoFailure(step, EEXIST);
}

Status HiddenTempFile::Commit(const QString& step)
{
    if (std::rename(m_tempPath.constData(), m_outputPath.constData()) != 0)
        return ErrnoFailure(step, errno);
    m_committed = true;
    return std::nullopt;
}

} // namespace convert
