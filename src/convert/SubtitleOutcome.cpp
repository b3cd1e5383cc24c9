/*
 * Builds the single log line for a subtitle outcome, checking failure first, then whether a file
 * was written.
 */
#include "convert/WriteSubtitles.h"

QString SubtitleOutcome::Message() const
{
    if (Failed())
        return QStringLiteral("subtitles: ") + failedStep + QStringLiteral(": ") + reason;
    // Neither failed nor written: only the notes, which is empty text when there are none.
    if (!written)
        return notes.join(QStringLiteral("; "));
    QString text = QStringLiteral("subtitles: ") + matchedLanguage;
    if (!notes.isEmpty())
        text += QStringLiteral("; ") + notes.join(QStringLiteral("; "));
    return text;
}
