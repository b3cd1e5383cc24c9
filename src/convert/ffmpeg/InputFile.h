#pragma once

#include "convert/ConvertToAvi.h"
#include "convert/ffmpeg/FfmpegPtr.h"
#include "convert/ffmpeg/Status.h"

#include <QByteArray>

#include <atomic>
#include <cstdint>
#include <memory>

class GrowingStream;

namespace convert {

class GrowingInputIo;

// Which of an input's streams are converted: both, or only the picture or
// the sound when the other comes from a second file.
enum class InputUse { PictureAndSound, Picture, Sound };

// The demuxed input: its format probed by the library, its streams analysed,
// and the streams to convert picked.
class InputFile {
public:
    InputFile();
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Sets how the streams are picked and how an unknown input is told;
    // before Open().
    void SetOrigin(InputOrigin origin) { m_origin = origin; }
    // Sets which streams are taken; before Open(). A sound-only input needs
    // no picture but fails without sound.
    void SetUse(InputUse use) { m_use = use; }
    Status Open(const QByteArray& path, const std::atomic<bool>* abort);
    // The same for a stream held in memory, read through custom I/O.
    Status OpenBytes(const QByteArray& bytes, const std::atomic<bool>* abort);
    // The same for a file a download is still writing: read as it grows.
    // When the download fails, starts again or the job is aborted, Open and
    // Read fail with the reason.
    Status OpenGrowing(const QByteArray& path, GrowingStream& stream, const std::atomic<bool>* abort);

    AVFormatContext* Context() const { return m_context.get(); }
    // The streams to convert, -1 for none. With several streams of a type a
    // site's stream takes the last one, any other input the one marked
    // default, else the first.
    int VideoIndex() const { return m_video; }
    int AudioIndex() const { return m_audio; }
    // The input's size in bytes as the library reports it (<= 0 if unknown);
    // a growing file's once its download is whole.
    std::int64_t Size() const;

    // Next packet in file order; sets end instead at the end of the file, and
    // also where the stream is cut (a packet cut short by the end of the
    // file) or cannot be read on: what came before is kept. Only an abort is
    // an error.
    Status Read(AVPacket* packet, bool& end);
    // Why the stream ended before its end, once Read() has said end; empty
    // when it was read to its end.
    const QString& EndedEarly() const { return m_endedEarly; }

private:
    struct Memory;

    Status Analyse(AVFormatContext* raw, const char* url);
    // Reads through custom I/O.
    Status AnalyseCustom(AVIOContext* io, const std::atomic<bool>* abort);
    // Why a growing input stopped before its end; nothing while it reads on.
    Status DownloadStopped() const;
    Status Unrecognised(int code) const;
    // Keeps only the picked sound stream; fails without one.
    Status TakeSoundOnly();
    void PickStreams();
    // The input's first bytes and its size, read apart from the library to
    // tell why it found nothing; empty for a pipe.
    QByteArray Head() const;
    std::int64_t HeadFileSize() const;
    // Whether an FLV tag from the one at `from` on runs past the end of the
    // file.
    bool TagsCut(std::int64_t from);

    // Outlive the context that reads through them.
    std::unique_ptr<Memory> m_memory;
    std::unique_ptr<GrowingInputIo> m_growing;
    InputFormatPtr m_context;
    QString m_endedEarly;
    QByteArray m_path;
    InputOrigin m_origin = InputOrigin::SiteStream;
    InputUse m_use = InputUse::PictureAndSound;
    std::int64_t m_lastPos = -1;
    int m_video = -1;
    int m_audio = -1;
    std::int64_t m_size = 0;
};

// A path FFmpeg opens as a plain file even when it holds a ':'.
QByteArray FileUrl(const QByteArray& path);

} // namespace convert
