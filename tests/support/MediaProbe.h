#pragma once

#include <QString>

#include <cstdint>
#include <vector>

// What the FFmpeg libraries find in a media file, every stream decoded to
// its end.
struct StreamProbe {
    QString type;   // "video", "audio", ...
    QString codec;  // FFmpeg codec name, e.g. "mpeg4"
    std::uint32_t codecTag = 0;
    int width = 0;
    int height = 0;
    int sampleRate = 0;
    int channels = 0;
    int packets = 0;
    // Decoded pictures (video) or sound frames (audio).
    int frames = 0;
    // Seconds of decoded sound.
    double soundSeconds = 0;
    int decodeErrors = 0;
    // Entries in the container's index (AVI: idx1) for this stream.
    int indexEntries = 0;
};

struct ProbeInfo {
    QString error;  // empty when the file opened
    QString format; // demuxer name
    std::vector<StreamProbe> streams;

    int Count(const QString& type) const;
    // The first stream of the type, or null.
    const StreamProbe* Find(const QString& type) const;
};

ProbeInfo ProbeFile(const QString& path);

// What `ffmpeg -v error -i path -f null -` prints: empty when the whole file
// decodes cleanly.
QString FfmpegDecodeErrors(const QString& path);

// Four-character code as text, e.g. "XVID".
QString FourCc(std::uint32_t tag);
