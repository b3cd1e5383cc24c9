#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// A small clip in the container its extension names (.mp4, .mkv, .avi,
// .mov): MPEG-4 video from ffmpeg's test pattern and an MP3 tone, made by the
// ffmpeg command line. Returns path; throws std::runtime_error when ffmpeg fails.
struct ClipParams {
    int width = 160;
    int height = 120;
    double seconds = 1.0;
    int frameRate = 10;
};
QString MakeClip(const QString& path, const ClipParams& clip = {});

// A clip whose picture and sound mark one moment, to show whether they are
// in step: a black picture that turns white, and silence with a 1 kHz beep,
// each for a fifth of a second. Times are the content's; encode's output
// arguments may shift its stamps (-output_ts_offset).
struct MarkedClip {
    double seconds = 4.0;
    int frameRate = 25;
    // When the picture flashes; below 0: no picture at all.
    double flashAt = 2.0;
    // When the sound beeps; below 0: no sound at all.
    double beepAt = 2.0;
    // ffmpeg's output arguments: codecs, container format, stamps.
    QStringList encode;
};
// Writes the clip at path and returns path; throws std::runtime_error when
// ffmpeg fails.
QString MakeMarkedClip(const QString& path, const MarkedClip& clip);

// What a file is on disk: its bytes' digest, size and modification time.
struct FileState {
    bool exists = false;
    QByteArray sha256;
    qint64 size = -1;
    // Nanoseconds since the epoch.
    qint64 modified = 0;

    bool operator==(const FileState&) const = default;
};
FileState StateOf(const QString& path);

// Writes bytes to a new file at path and returns path.
QString WriteFixture(const QString& path, const QByteArray& bytes);
