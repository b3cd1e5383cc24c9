#pragma once

#include <QByteArray>
#include <QString>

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
