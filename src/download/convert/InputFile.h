#pragma once

#include "download/convert/FfmpegPtr.h"
#include "download/convert/Status.h"

#include <QByteArray>

#include <atomic>
#include <cstdint>

namespace convert {

// The demuxed input: its format probed by the library, its streams analysed,
// and the streams to convert picked.
class InputFile {
public:
    Status Open(const QByteArray& path, const std::atomic<bool>* abort);

    AVFormatContext* Context() const { return m_context.get(); }
    // The streams to convert, -1 for none. With several streams of a type the
    // last one wins.
    int VideoIndex() const { return m_video; }
    int AudioIndex() const { return m_audio; }
    // The input's size in bytes as the library reports it (<= 0 if unknown).
    std::int64_t Size() const { return m_size; }

    // Next packet in file order; sets end instead at the end of the file. A
    // packet cut short by the end of the file is an error: the input is
    // truncated.
    Status Read(AVPacket* packet, bool& end);

private:
    Status CheckLastTag();

    InputFormatPtr m_context;
    std::int64_t m_lastPos = -1;
    int m_video = -1;
    int m_audio = -1;
    std::int64_t m_size = 0;
};

// A path FFmpeg opens as a plain file even when it holds a ':'.
QByteArray FileUrl(const QByteArray& path);

} // namespace convert
