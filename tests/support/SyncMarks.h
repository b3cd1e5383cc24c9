#pragma once

#include <QString>

// When a converted file's marks (see MakeMarkedClip) come, in seconds from
// the file's start, as the ffmpeg command line decodes it; -1 when there is
// none. Throws std::runtime_error when ffmpeg fails.

// The first picture brighter than mid-grey.
double FlashTime(const QString& path);
// The first sound sample beyond a quarter of full scale.
double BeepTime(const QString& path);
