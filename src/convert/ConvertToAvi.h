#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>

class GrowingStream;

// Where the input came from. The sites' Flash streams keep their own sound
// codec; anything else gets sound that MPEG-4 players read (MP3 or AC-3).
enum class InputOrigin { SiteStream, Other };

// What the AVI must suit: standalone MPEG-4 players (their size, rate and
// buffer limits), or a computer (the input's size and rate kept).
enum class ConvertProfile { Player, Original };

struct ConvertOptions {
    InputOrigin origin = InputOrigin::SiteStream;
    ConvertProfile profile = ConvertProfile::Player;
    // Set when a download is still writing the input file: the converter
    // reads it as it grows and stops when the download fails or starts
    // again. Null for a whole file.
    GrowingStream* growing = nullptr;
    // A second file whose sound goes into the AVI (picture and sound fetched
    // apart); the first file's own sound, if any, is then not used. Empty:
    // the sound comes from the first file.
    QByteArray audioPath;
};

// How a conversion ended.
struct ConvertOutcome {
    bool ok = false;
    // The step that failed (empty on success), e.g. "open input".
    QString failedStep;
    // Why, in words (FFmpeg's error text where there is one).
    QString reason;
    // The input's audio could not be kept in its own codec and was re-encoded
    // as MP3.
    bool audioAsMp3 = false;
    // Why the stream ended before its end (cut short, unreadable past some
    // point); the AVI then holds what came before. Empty when read whole.
    QString endedEarly;
    // The abort flag stopped the conversion.
    bool aborted = false;
    // The input is no media file at all (a text file, an HTML page): there
    // is nothing worth keeping of it.
    bool notMedia = false;

    // One line for the user: "converted" (with ", sound re-encoded as MP3"
    // when audioAsMp3 and a note when the stream ended early), or
    // "<step>: <reason>".
    QString Message() const;
};

// Converts a video file (a site's Flash stream, or any container FFmpeg
// reads, known by its content) into an AVI file (MPEG-4 video tagged XVID,
// audio in the input's codec, or MP3 where the AVI cannot carry that or this
// build cannot encode it). A stream that is cut or unreadable past some point
// is converted up to there. Paths are 8-bit (UTF-8) file names. progress, when
// not null, receives tenths of a percent, 1000 at the end. abort, when not
// null and set, stops the conversion at once. A failed conversion leaves no
// file at outputPath and keeps an earlier file of that name. With
// options.audioPath the sound comes from that file, placed against the
// pictures by both files' timestamps (not with options.growing).
ConvertOutcome ConvertToAvi(const QByteArray& inputPath, const QByteArray& outputPath,
                            std::atomic<int>* progress,
                            const std::atomic<bool>* abort = nullptr,
                            const ConvertOptions& options = {});
