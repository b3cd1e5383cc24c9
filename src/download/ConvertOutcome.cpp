/*
 * Turns a conversion outcome into one line: either a success note, which mentions MP3 re-encoding
 * when that happened, or the failed step followed by its reason.
 */
#include "download/ConvertToAvi.h"

QString ConvertOutcome::Message() const
{
    if (ok)
        return audioAsMp3 ? QStringLiteral("converted, sound re-encoded as MP3")
                          : QStringLiteral("converted");
    return failedStep + QStringLiteral(": ") + reason;
}
