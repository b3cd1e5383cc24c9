/*
 * Runs one Converter with the caller's options and turns its Status into a ConvertOutcome: the mp3
 * and ended-early facts are copied whether or not it failed, and a failure's step, reason and
 * notMedia are copied.
 */
#include "convert/ConvertToAvi.h"

#include "convert/ffmpeg/Converter.h"
#include "convert/ffmpeg/Interrupt.h"

ConvertOutcome ConvertToAvi(const QByteArray& inputPath, const QByteArray& outputPath,
                            std::atomic<int>* progress, const std::atomic<bool>* abort,
                            const ConvertOptions& options)
{
    ConvertOutcome outcome;
    convert::Converter converter(inputPath, outputPath, progress, abort);
    converter.SetOptions(options);
    const convert::Status status = converter.Run();
    outcome.audioAsMp3 = converter.AudioAsMp3();
    outcome.endedEarly = converter.EndedEarly();
    // An empty Status means no step failed.
    if (!status) {
        outcome.ok = true;
        return outcome;
    }
    outcome.failedStep = status->step;
    outcome.reason = status->reason;
    outcome.notMedia = status->notMedia;
    // An interrupted read or write reports "Immediate exit requested".
    if (convert::Aborted(abort)) {
        outcome.aborted = true;
        outcome.reason = QStringLiteral("aborted");
    }
    return outcome;
}
