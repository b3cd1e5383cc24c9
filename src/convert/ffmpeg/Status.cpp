#include "convert/ffmpeg/Status.h"

extern "C" {
#include <libavutil/error.h>
}

namespace convert {

// Turns FFmpeg error codes into Failure values carrying FFmpeg's own text, falling back to the
// bare number when av_strerror has no text for the code.
QString AvErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    if (av_strerror(code, text, sizeof text) < 0)
        return QStringLiteral("error %1").arg(code);
    return QString::fromUtf8(text);
}

Failure AvFailure(const QString& step, int code)
{
    return Failure{step, AvErrorText(code)};
}

} // namespace convert
