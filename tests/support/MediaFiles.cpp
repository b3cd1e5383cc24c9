/*
 * Makes media fixtures through RunFfmpeg, records a file's state for comparisons, and writes byte
 * fixtures. MakeClip and MakeMarkedClip turn ffmpeg's generated sources into a file at path.
 * StateOf gathers a file's SHA-256, size and modification time in nanoseconds.
 */
#include "support/MediaFiles.h"

#include "support/FlvFiles.h"

#include <QCryptographicHash>
#include <QFile>

#include <stdexcept>
#include <sys/stat.h>

QString MakeClip(const QString& path, const ClipParams& clip)
{
    // The container follows the path's extension, with mpeg4 video and mono MP3 sound.
    RunFfmpeg({"-f", "lavfi", "-i",
               QStringLiteral("testsrc=size=%1x%2:rate=%3:duration=%4")
                   .arg(clip.width).arg(clip.height).arg(clip.frameRate).arg(clip.seconds),
               "-f", "lavfi", "-i",
               QStringLiteral("sine=frequency=440:sample_rate=22050:duration=%1").arg(clip.seconds),
               "-c:v", "mpeg4", "-c:a", "libmp3lame", "-ac", "1", path});
    return path;
}

QString MakeMarkedClip(const QString& path, const MarkedClip& clip)
{
    QStringList args;
    // A negative flashAt leaves out the picture. Luma is 235 from flashAt to flashAt+0.199 and 16
    // otherwise, so at 25 frames a second with flashAt 1, the frames at 1.00 through 1.16 light
    // up: five frames.
    if (clip.flashAt >= 0)
        args << "-f" << "lavfi" << "-i"
             << QStringLiteral("color=c=black:s=160x120:r=%1:d=%2,"
                               "geq=lum='if(between(T,%3,%3+0.199),235,16)':cb=128:cr=128")
                    .arg(clip.frameRate)
                    .arg(clip.seconds)
                    .arg(clip.flashAt);
    // A 1 kHz tone at 0.8 amplitude for 0.2 seconds from beepAt, silence elsewhere; a negative
    // beepAt leaves out the sound.
    if (clip.beepAt >= 0)
        args << "-f" << "lavfi" << "-i"
             << QStringLiteral("aevalsrc=exprs='if(between(t,%1,%1+0.2),0.8*sin(2*PI*1000*t),0)'"
                               ":s=48000:d=%2")
                    .arg(clip.beepAt)
                    .arg(clip.seconds);
    // The encode options go after the inputs and before path, so they apply to the output.
    RunFfmpeg(args << clip.encode << path);
    return path;
}

FileState StateOf(const QString& path)
{
    FileState state;
    QFile file(path);
    // A file that cannot be opened gives the default-constructed state.
    if (!file.open(QIODevice::ReadOnly))
        return state;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    state.exists = true;
    state.sha256 = hash.result();
    state.size = file.size();
    struct stat info {};
    // When stat fails, modified keeps its default.
    if (::stat(QFile::encodeName(path).constData(), &info) == 0)
        state.modified = qint64{info.st_mtim.tv_sec} * 1000000000 + info.st_mtim.tv_nsec;
    return state;
}

QString WriteFixture(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A short write counts as a failure too.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
    return path;
}
