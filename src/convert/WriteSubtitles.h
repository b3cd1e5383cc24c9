#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <optional>

// Subtitles beside an AVI: a SubRip (.srt) file that players read, made with
// FFmpeg's libraries from a subtitle file (WebVTT, SubRip, ASS/SSA, ...) or
// from a text subtitle stream of a media file (subrip, ass/ssa, webvtt,
// mov_text).

struct SubtitleOptions {
    // Languages in order of preference (ISO 639-1 or 639-2 codes, or tags
    // such as "pt-BR"): the first that the input has is written. Must not
    // be empty.
    QStringList languages;
    // What a stream without a language tag (or tagged "und") counts as: the
    // desktop's language for files, the chosen language for a page's
    // subtitle file.
    QString untaggedLanguage;
    // The text encoding of the file, as iconv names it ("windows-1251");
    // empty: UTF-8 without a byte-order mark.
    QByteArray encoding;
    // The input's time, in microseconds, that the AVI's first picture
    // shows (a cut at the start). Unset: the start of the input's video
    // stream, which is where the AVI begins; 0 for an input without video.
    std::optional<std::int64_t> startMicroseconds;
    // The file the AVI's pictures came from, when it is not the input (a
    // page's video, its subtitles fetched apart). An HLS rendition ties its
    // cues to the video's MPEG-TS clock (a WebVTT X-TIMESTAMP-MAP): with a
    // picture file in MPEG-TS they are placed against its first picture.
    // Empty: the cue times are taken as the AVI's.
    QByteArray picturePath;
};

struct SubtitleOutcome {
    // A file was written. Not written and no failedStep: the input has no
    // text subtitles in the chosen languages (the notes say what it has).
    bool written = false;
    // The file written, as given.
    QByteArray path;
    // The stream's language as the input tags it (or untaggedLanguage); the
    // entry of the option's list it matched is matchedLanguage.
    QString language;
    QString matchedLanguage;
    int cues = 0;
    // Things the user should know, each once: picture subtitles left out,
    // characters the encoding cannot hold, no subtitles in the languages.
    QStringList notes;
    // The step that failed (empty otherwise), e.g. "open input", and why.
    QString failedStep;
    QString reason;
    bool aborted = false;

    bool Failed() const { return !failedStep.isEmpty(); }
    // One line for the log: "subtitles: " and matchedLanguage (with the notes after "; "),
    // "no subtitles in the chosen languages (de, en)", or
    // "subtitles: <step>: <reason>".
    QString Message() const;
};

// Writes the subtitles of inputPath in the first of options.languages that
// it has, as SubRip at outputPath (UTF-8 file names). Cues are re-timed so
// that 0 is the AVI's start (see startMicroseconds): cues that end before
// it are dropped, one that spans it starts at 0. Styling is reduced to
// <i>, <b> and line breaks (colours, fonts, positions dropped); a cue of
// more than two lines is joined to two. The file is written under a hidden
// temporary name beside outputPath and renamed over it at the end, so a
// failure leaves no file and keeps an earlier one; nothing is written when
// no stream matches. abort, when set, stops at once.
SubtitleOutcome WriteSubtitles(const QByteArray& inputPath, const QByteArray& outputPath,
                               const SubtitleOptions& options,
                               const std::atomic<bool>* abort = nullptr);

// The subtitle file's name for an AVI: "Name.avi" -> "Name.srt" (any other
// name gets ".srt" added), so that "Name (2).avi" gets "Name (2).srt".
inline QByteArray SubtitlePathFor(const QByteArray& aviPath)
{
    QByteArray path = aviPath;
    if (path.toLower().endsWith(".avi"))
        path.chop(4);
    return path + ".srt";
}
