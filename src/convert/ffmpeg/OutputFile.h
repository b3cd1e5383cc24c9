#pragma once

#include "convert/ffmpeg/FfmpegPtr.h"
#include "convert/ffmpeg/HiddenTempFile.h"
#include "convert/ffmpeg/Status.h"

#include <QByteArray>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace convert {

// The muxed output. It is written under a temporary name in the output's
// folder and renamed over the output only by Finish(), so a failed
// conversion leaves no truncated file and keeps an earlier one. Dropping the
// object unfinished removes the temporary file.
class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // The muxer is chosen from the output name (".avi": AVI).
    Status Create(const QByteArray& path, const std::atomic<bool>* abort);
    AVFormatContext* Context() const { return m_context.get(); }
    AVStream* AddStream();

    // Opens the temporary file and writes the container header.
    Status Open();
    // Stamps the packet for the stream, rescales its timestamps from the
    // encoder's time base and hands it to the muxer, which takes it over.
    // Safe to call from the pipes' threads.
    Status Write(AVPacket* packet, int stream, AVRational encoderTimeBase);
    // Writes the trailer, closes the file and renames it over the output.
    Status Finish();

private:
    void Discard();

    QByteArray m_path;
    HiddenTempFile m_temp;
    OutputFormatPtr m_context;
    IoContextPtr m_io;
    std::mutex m_writing;
    std::vector<std::int64_t> m_lastDts;
};

} // namespace convert
