/*
 * On success the message is "converted" plus notes; otherwise it joins failedStep and reason, so
 * the aborted and notMedia flags never show.
 */
#include "convert/ConvertToAvi.h"

QString ConvertOutcome::Message() const
{
    if (ok) {
        QString text = QStringLiteral("converted");
        if (audioAsMp3)
            text += QStringLiteral(", sound re-encoded as MP3");
        if (!endedEarly.isEmpty())
            text += QStringLiteral("; the stream ended early, kept what came before: ") + endedEarly;
        return text;
    }
    return failedStep + QStringLiteral(": ") + reason;
}
