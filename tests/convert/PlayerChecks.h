#pragma once

#include "AviPackets.h"

#include <QString>
#include <QStringList>

// What standalone MPEG-4 players ask of an AVI's video, checked on the file
// as read back: the header's level, the decoder's buffer, key frames,
// B-frames, and how other readers (mediainfo, GStreamer) take it.

// Standalone players' limits.
constexpr double kVbvBits = 3145728;
constexpr double kPeakBitRate = 4854000;
constexpr double kMaxAverageBitRate = 4000000;
constexpr int kMaxKeyFrameDistance = 250;

// profile_and_level_indication for a level as mediainfo names it
// ("Simple@L3", "Advanced Simple@L5"); -1 for a name not known here.
int LevelCode(const QString& name);
// The level's bit rate limit in bit/s; 0 for a name not known here.
double LevelBitRate(const QString& name);

// The decoder's buffer, filled at the peak rate and emptied by one picture
// each frame, must never run dry. The encoder starts it three quarters
// full. Returns the first frame that underflows, or -1.
int VbvUnderflow(const std::vector<FilePacket>& packets, double frameRate);
// The most video frames (empty repeats included) from one key frame to the
// frame before the next, or to the end.
int LongestGop(const std::vector<FilePacket>& packets);
// The most B-frames in a row in file order.
int LongestBRun(const std::vector<FilePacket>& packets);
// The pictures' types as ffprobe decodes them, in showing order ("IPBP..."),
// or an error line.
QString PictureTypes(const QString& avi);
// The most B pictures in a row in such a string.
int LongestBRun(const QString& pictureTypes);
// The longest run of pictures in file order with no sound chunk between
// them, up to the last sound chunk: how evenly the sound is interleaved.
int LongestSilentRun(const std::vector<FilePacket>& packets);
// Bits of video a second over the film's length.
double VideoBitRate(const std::vector<FilePacket>& packets, double seconds);

bool HasProgram(const QString& name);
// stdout and stderr of a program that must end within a minute; an error
// line is added when it fails.
QString ProgramOutput(const QString& program, const QStringList& args);

// mediainfo and GStreamer's AVI demuxer, where installed, read the file as
// FFmpeg does: mediainfo's "profile|width|height|codec ID" is `video`, and
// GStreamer decodes every coded picture without an error.
void ExpectOtherReaders(const QString& avi, const QString& video, const FilePackets& file);
