#pragma once

#include <QString>

// FFmpeg's own log inside the converter module. Its lines never reach the
// terminal unless asked for, and the last error line is kept so a failed
// conversion can tell it.
namespace ffmpeg_log {

// Routes FFmpeg's log through this module; done once, when the module loads.
void Install();
// verbose: FFmpeg's lines go to stderr as FFmpeg writes them.
void SetVerbose(bool verbose);
// Forgets the last error line.
void ClearLastError();
// The last line FFmpeg logged at error level or worse, without its context
// prefix; empty when none.
QString LastError();

}  // namespace ffmpeg_log
