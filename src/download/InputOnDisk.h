#pragma once

#include "convert/ConvertToAvi.h"
#include "extractor/ExtractorProgram.h"
#include "inputs/VideoName.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

class EarlyConversion;

// The page a video came from: where its subtitles are found after the
// conversion.
struct PageOrigin {
    // yt-dlp's answer for the video. Holds secrets: never log or show it.
    QByteArray infoJson;
    // The yt-dlp that found it, which fetches subtitles in pieces.
    ExtractorProgram extractor;
};

// A job's input on disk, ready for the converter.
struct InputOnDisk {
    QString path;
    // The sound, when it came apart from the picture in path.
    QString audioPath;
    VideoName name;
    InputOrigin origin = InputOrigin::Other;
    // A page's video; nothing for a file or a stream.
    std::optional<PageOrigin> page;
    // The conversion begun while the stream arrived, if any.
    std::unique_ptr<EarlyConversion> early;

    InputOnDisk();
    InputOnDisk(QString path, VideoName name, InputOrigin origin);
    InputOnDisk(InputOnDisk&&) noexcept;
    InputOnDisk& operator=(InputOnDisk&&) noexcept;
    ~InputOnDisk();
};

