#pragma once

#include <QString>
#include <QStringList>

// A Flash video made by the ffmpeg command line from its test pattern and a
// sine tone. Codec names are ffmpeg encoder names.
struct FlvParams {
    QString videoCodec = "flv";
    QString audioCodec = "libmp3lame";
    int width = 320;
    int height = 240;
    double seconds = 1.0;
    int frameRate = 25;
    int sampleRate = 22050;
    int channels = 1;
    bool audio = true;
    // false: a sound-only file.
    bool video = true;
    // Empty: the encoder's own choice (libx264 picks 4:4:4 for the pattern).
    QString pixelFormat;
};

// Writes the file at path and returns path. Throws std::runtime_error with
// ffmpeg's messages when ffmpeg fails.
QString MakeFlv(const QString& path, const FlvParams& flv);

// Runs `ffmpeg -hide_banner -v error -y <args>`; throws std::runtime_error
// with its messages when it fails.
void RunFfmpeg(const QStringList& args);

// Whether the ffmpeg command line here has the encoder (e.g. "libspeex").
bool FfmpegHasEncoder(const QString& name);

// What `ffmpeg -hide_banner -nostdin -v error <args>` writes on stdout (raw
// pictures with "-f rawvideo -"); throws std::runtime_error with its messages
// when it fails.
QByteArray FfmpegOutput(const QStringList& args);
